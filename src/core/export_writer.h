#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "series.h"

// Writes one export: the README in the working directory, a fresh time-stamped folder under
// "data_saved", and one raw little-endian 32-bit file per series. Shared by the scope export and
// the trajectory export. Every failure is logged and thrown as ExportError.
class ExportWriter {
public:
    static inline const QString BASE_FOLDER = QStringLiteral("data_saved");

    // (file name, samples) in writing order.
    using Files = std::vector<std::pair<QString, Series>>;

    ExportWriter(QString readme_name, QString readme_text, QString folder_prefix);

    // Runs the export at local time `time`. `collect` is called once the folder exists; it takes
    // whatever lock guards the series and returns them. Returns "/data_saved/<folder>/".
    QString write(const QDateTime& time, const std::function<Files()>& collect) const;
    // The same for data too long to hold at once: `write_into` writes the export's files into the
    // folder it is given (still hidden), a piece at a time.
    QString write_files(const QDateTime& time,
                        const std::function<void(const QDir& folder)>& write_into) const;

    // Prefix, then day, month, year, hour, minute, second without leading zeros, joined by "_".
    static QString folder_name(const QString& prefix, const QDateTime& time);
    // The folder "data_saved" in the working directory (links resolved), made when missing;
    // `failure` heads the error message.
    static QDir saved_folder(const QString& failure);
    // Friendly name without " /", blanks as "_", then ".dat".
    static QString file_name(const QString& friendly_name);

private:
    QString _readme_name;
    QString _readme_text;
    QString _folder_prefix;
};
