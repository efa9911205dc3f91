#include "fft_plan_cache.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace {
std::mutex& plan_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<int, fftw_plan>& plans() {
    // Never destroyed: a plan may still be in use by a worker while the program exits.
    static auto* map = new std::map<int, fftw_plan>();
    return *map;
}
}  // namespace

fftw_plan FftPlanCache::real_forward(int n) {
    if (n < 1) throw std::invalid_argument("Transform length must be positive");
    std::lock_guard<std::mutex> lock(plan_mutex());
    auto& map = plans();
    const auto found = map.find(n);
    if (found != map.end()) return found->second;
    double* in = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    // An estimated plan: made in microseconds, so a new segment length never stalls a worker.
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    fftw_free(in);
    fftw_free(out);
    if (!plan) throw std::runtime_error("FFTW could not plan the transform");
    map.emplace(n, plan);
    return plan;
}
