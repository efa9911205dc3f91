#pragma once

#include <QVector>
#include <functional>
#include <vector>

#include "saved_data_controller.h"

class PlotTrace;
class ScopeCanvas;
class ScopeTable;

// Saved data on the scope tab: a reference export drawn under the channels, and the CSV of the
// traces on screen. Part of the scope tab, whose display and channel table it follows.
class SavedDataScope : public SavedDataController {
    Q_OBJECT

public:
    SavedDataScope(QWidget* form, ScopeCanvas& scope, ScopeTable& table);

    // The reference trace of each channel, made with the first reference (none before).
    int reference_count() const { return static_cast<int>(_reference_traces.size()); }
    const PlotTrace& reference_trace(int num) const {
        return *_reference_traces.at(static_cast<size_t>(num));
    }
    // Columns the CSV writes after the channels' (the computed channels'); may be empty.
    std::function<std::vector<CsvWriter::Column>()> extra_columns;

    // x of sample k of a frame of n samples: k·T/(n − 1), T = n / 20000 s.
    static QVector<double> frame_times(int n);

protected:
    void _show_reference() override;
    QString _write_csv(const QString& title) override;

private:
    // Whether channel num is drawn now: bound, on and in a shown row.
    bool _drawn(int num) const;

    // One reference trace per channel.
    std::vector<PlotTrace*> _reference_traces;
    ScopeCanvas& _scope;
    ScopeTable& _table;
};
