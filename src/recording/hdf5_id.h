#pragma once

#include <hdf5.h>

#include <utility>

// Owns one HDF5 identifier (file, group, dataset, dataspace, type, property list) and closes it
// with the matching H5?close.
class Hdf5Id {
public:
    using Closer = herr_t (*)(hid_t);

    Hdf5Id() = default;
    Hdf5Id(hid_t id, Closer closer) : _id(id), _closer(closer) {}
    ~Hdf5Id() { close(); }
    Hdf5Id(Hdf5Id&& other) noexcept
        : _id(std::exchange(other._id, H5I_INVALID_HID)), _closer(other._closer) {}
    Hdf5Id& operator=(Hdf5Id&& other) noexcept {
        if (this != &other) {
            close();
            _id = std::exchange(other._id, H5I_INVALID_HID);
            _closer = other._closer;
        }
        return *this;
    }
    Hdf5Id(const Hdf5Id&) = delete;
    Hdf5Id& operator=(const Hdf5Id&) = delete;

    hid_t get() const { return _id; }
    bool valid() const { return _id >= 0; }
    // Closes now; the closer's result (negative on failure), 0 when nothing was open.
    herr_t close() {
        if (_id < 0 || !_closer) return 0;
        return _closer(std::exchange(_id, H5I_INVALID_HID));
    }

private:
    hid_t _id = H5I_INVALID_HID;
    Closer _closer = nullptr;
};
