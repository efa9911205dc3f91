#pragma once

#include <QDateTime>
#include <QString>

struct AmplitudeSpectrum;
struct FrequencyResponse;

// The frequency analysis as a CSV file: a comment line, a header line, then one line per
// frequency, dot as decimal separator and full precision, UTF-8.
class FrequencyCsv {
public:
    static inline const QString PREFIX = QStringLiteral("freq_");
    static inline const QString SPECTRUM_HEADER =
        QStringLiteral("frequency_hz,amplitude_u,amplitude_y");
    static inline const QString RESPONSE_HEADER =
        QStringLiteral("frequency_hz,magnitude_db,phase_deg,coherence");

    // The comment names the pickers' and combo boxes' choices as shown.
    static QString comment(const QString& input, const QString& output, const QString& window,
                           int segment_length, int segments, const QString& source);
    // Without an output the amplitude_y column stays empty.
    static QString spectrum_text(const QString& comment, const AmplitudeSpectrum& spectrum);
    static QString response_text(const QString& comment, const FrequencyResponse& response);

    // Writes text to data_saved/freq_<d>_<m>_<yyyy>_<h>_<min>_<s>.csv under the working
    // directory, or with "_2", "_3", ... before the suffix when that name is taken. Returns
    // "/data_saved/<file>"; every failure is logged and thrown as ExportError.
    static QString write(const QDateTime& time, const QString& text);
};
