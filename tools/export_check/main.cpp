// Checks every scope export under a folder against the stand-in's records (scripts/chaos.sh).
// Prints one line per export and a JSON summary line; exits 1 when an export is wrong.
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "export_check.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_check <folder of data_* exports>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    std::vector<std::pair<std::int64_t, QString>> exports;
    for (const QString& name : root.entryList({"data_*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QStringLiteral("data_2D_"))) continue;
        exports.emplace_back(ExportCheck::first_stamp(root.filePath(name)), root.filePath(name));
    }
    // In stream order, so the generator moves on and rarely starts again.
    std::sort(exports.begin(), exports.end());
    ExportCheck check;
    int wrong = 0;
    for (const auto& [first, folder] : exports) {
        const QString fault = check.check(folder);
        if (!fault.isEmpty()) ++wrong;
        std::printf("%s first=%lld %s\n", qPrintable(QDir(folder).dirName()),
                    static_cast<long long>(first), fault.isEmpty() ? "ok" : qPrintable(fault));
    }
    const QJsonObject summary{{"exports_checked", static_cast<int>(exports.size())},
                              {"wrong_frames", wrong}};
    std::printf("%s\n", QJsonDocument(summary).toJson(QJsonDocument::Compact).constData());
    return wrong == 0 ? 0 : 1;
}
