#include "frequency_csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "amplitude_spectrum.h"
#include "export_error.h"
#include "export_writer.h"
#include "frequency_response.h"
#include "logger.h"

namespace {
// Bounds the search for a free file name; more saves than this in one second is a fault.
constexpr int MAX_FILE_SUFFIX = 1000;

[[noreturn]] void fail(const QString& message) {
    qCCritical(logger()).noquote() << message;
    throw ExportError(message);
}

QString number(double value) {
    return QString::asprintf("%.9g", value);
}
}  // namespace

QString FrequencyCsv::comment(const QString& input, const QString& output, const QString& window,
                              int segment_length, int segments, const QString& source) {
    return QStringLiteral("# input=%1; output=%2; window=%3; segment=%4; segments=%5; source=%6")
        .arg(input, output, window)
        .arg(segment_length)
        .arg(segments)
        .arg(source);
}

QString FrequencyCsv::spectrum_text(const QString& comment, const AmplitudeSpectrum& spectrum) {
    QString text = comment + QLatin1Char('\n') + SPECTRUM_HEADER + QLatin1Char('\n');
    const bool output = !spectrum.amplitude_y.empty();
    for (size_t k = 0; k < spectrum.frequency.size(); ++k) {
        text += number(spectrum.frequency[k]) + QLatin1Char(',') + number(spectrum.amplitude_u[k]) +
                QLatin1Char(',') + (output ? number(spectrum.amplitude_y[k]) : QString()) +
                QLatin1Char('\n');
    }
    return text;
}

QString FrequencyCsv::response_text(const QString& comment, const FrequencyResponse& response) {
    QString text = comment + QLatin1Char('\n') + RESPONSE_HEADER + QLatin1Char('\n');
    for (size_t k = 0; k < response.frequency.size(); ++k) {
        text += number(response.frequency[k]) + QLatin1Char(',') +
                number(response.magnitude_db[k]) + QLatin1Char(',') +
                number(response.phase_deg[k]) + QLatin1Char(',') + number(response.coherence[k]) +
                QLatin1Char('\n');
    }
    return text;
}

QString FrequencyCsv::write(const QDateTime& time, const QString& text) {
    QDir base(QDir::current().canonicalPath());
    const QString folder = ExportWriter::BASE_FOLDER;
    if (!QFileInfo(base.filePath(folder)).isDir() && !base.mkdir(folder))
        fail(QStringLiteral("Export failed: cannot create folder %1").arg(base.filePath(folder)));
    const QDir saved(base.filePath(folder));
    const QString stem = ExportWriter::folder_name(PREFIX, time);
    const QByteArray bytes = text.toUtf8();
    for (int n = 1; n <= MAX_FILE_SUFFIX; ++n) {
        const QString name =
            (n == 1 ? stem : stem + QStringLiteral("_%1").arg(n)) + QStringLiteral(".csv");
        QFile file(saved.filePath(name));
        // NewOnly: a name taken between the look and the open is never written over.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists()) continue;
            fail(QStringLiteral("Export failed: cannot create file %1: %2")
                     .arg(file.fileName(), file.errorString()));
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            fail(QStringLiteral("Export failed: cannot write file %1: %2")
                     .arg(file.fileName(), file.errorString()));
        }
        file.close();
        return QLatin1Char('/') + folder + QLatin1Char('/') + name;
    }
    fail(QStringLiteral("Export failed: no free file name for %1 in %2").arg(stem, saved.path()));
}
