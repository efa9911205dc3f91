/*
 * Builds the CSV text of a frequency analysis in memory and saves it as one file under data_saved.
 * comment() gives the first line, and spectrum_text() or response_text() adds the header and the
 * data rows after it. write() comes last: it hands the text's UTF-8 bytes to a StagedEntry, which
 * publishes the file under a free name made from the time stamp.
 */
#include "frequency_csv.h"

#include "amplitude_spectrum.h"
#include "export_writer.h"
#include "frequency_response.h"
#include "staged_entry.h"

namespace {
// Bounds the search for a free file name; more saves than this in one second is a fault.
constexpr int MAX_FILE_SUFFIX = 1000;

// Nine significant digits, switching to exponent form for very large or small values; for example,
// 1234.56789012 becomes "1234.56789".
QString number(double value) {
    return QString::asprintf("%.9g", value);
}
}  // namespace

QString FrequencyCsv::comment(const QString& input, const QString& output, const QString& window,
                              int segment_length, int segments, const QString& source) {
    // The three texts fill %1 to %3 in one call, the two counts fill %4 and %5, and source fills
    // %6.
    return QStringLiteral("# input=%1; output=%2; window=%3; segment=%4; segments=%5; source=%6")
        .arg(input, output, window)
        .arg(segment_length)
        .arg(segments)
        .arg(source);
}

QString FrequencyCsv::spectrum_text(const QString& comment, const AmplitudeSpectrum& spectrum) {
    QString text = comment + QLatin1Char('\n') + SPECTRUM_HEADER + QLatin1Char('\n');
    // An empty amplitude_y marks a spectrum without an output. Every row still gets its second
    // comma, so a row reads like "10,0.5," and keeps three columns.
    const bool output = !spectrum.amplitude_y.empty();
    // Rows follow frequency's length, so amplitude_u, and amplitude_y when present, must be at
    // least that long.
    for (size_t k = 0; k < spectrum.frequency.size(); ++k) {
        text += number(spectrum.frequency[k]) + QLatin1Char(',') + number(spectrum.amplitude_u[k]) +
                QLatin1Char(',') + (output ? number(spectrum.amplitude_y[k]) : QString()) +
                QLatin1Char('\n');
    }
    return text;
}

QString FrequencyCsv::response_text(const QString& comment, const FrequencyResponse& response) {
    QString text = comment + QLatin1Char('\n') + RESPONSE_HEADER + QLatin1Char('\n');
    // magnitude_db, phase_deg and coherence are read at each index of frequency, so they must be
    // at least as long as it.
    for (size_t k = 0; k < response.frequency.size(); ++k) {
        text += number(response.frequency[k]) + QLatin1Char(',') +
                number(response.magnitude_db[k]) + QLatin1Char(',') +
                number(response.phase_deg[k]) + QLatin1Char(',') + number(response.coherence[k]) +
                QLatin1Char('\n');
    }
    return text;
}

QString FrequencyCsv::write(const QDateTime& time, const QString& text) {
    // The same text heads the message of a failure to reach the folder and of a failure to write
    // or publish the file.
    const QString failure = QStringLiteral("Export failed");
    // Written under a hidden name and renamed when complete, never over an earlier file.
    StagedEntry file(StagedEntry::Type::File, ExportWriter::saved_folder(failure),
                     ExportWriter::folder_name(PREFIX, time), failure);
    const QByteArray bytes = text.toUtf8();
    file.write(bytes.constData(), bytes.size());
    const QString name = file.publish(QStringLiteral(".csv"), MAX_FILE_SUFFIX);
    // publish returns only the final file name, so the path relative to the working directory is
    // built here.
    return QLatin1Char('/') + ExportWriter::BASE_FOLDER + QLatin1Char('/') + name;
}
