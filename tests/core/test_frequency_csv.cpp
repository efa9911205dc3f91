/*
 * Tests FrequencyCsv's text building and file writing. The comment line joins input, output,
 * window, segment size, segment count and source with "; ". The response and spectrum texts put
 * that comment first, then a header, then one line per frequency. write saves a text under
 * data_saved in the working directory and returns its path. A repeated timestamp gets a numbered
 * suffix instead of replacing the file, and a failure to create the folder is thrown as
 * ExportError. in_temporary_folder moves the working directory so these files land in a throwaway
 * folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "amplitude_spectrum.h"
#include "export_error.h"
#include "frequency_csv.h"
#include "frequency_response.h"

namespace {
// A fixed timestamp makes the file name built by write predictable: day, month, year, hour, minute
// and second, each unpadded and joined by underscores.
const QDateTime TIME(QDate(2024, 3, 5), QTime(9, 7, 3));

// Runs body with a fresh temporary folder as the working directory.
template <typename F>
void in_temporary_folder(const QTemporaryDir& dir, F body) {
    // The previous working directory is kept so it can be restored once body has run, leaving
    // later tests in the original folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    body();
    ASSERT_TRUE(QDir::setCurrent(previous));
}
}  // namespace

TEST(FrequencyCsv, TextHasTheCommentTheHeaderAndFullPrecision) {
    const QString comment =
        FrequencyCsv::comment("Скорость REF Y", "Скорость Y", "Flat top", 8192, 9, "Запись 2D");
    EXPECT_EQ(comment,
              "# input=Скорость REF Y; output=Скорость Y; window=Flat top; segment=8192; "
              "segments=9; source=Запись 2D");

    FrequencyResponse h;
    h.frequency = {2.44140625, 1234.5678901234};
    h.magnitude_db = {-0.000123456789012, 8.1};
    h.phase_deg = {-1e-7, -725.25};
    h.coherence = {0.999999999, 0.5};
    // Numbers keep nine significant digits: 1234.5678901234 becomes 1234.56789 and
    // -0.000123456789012 becomes -0.000123456789, while -1e-7 is written in exponent form.
    EXPECT_EQ(FrequencyCsv::response_text("# c", h),
              "# c\nfrequency_hz,magnitude_db,phase_deg,coherence\n"
              "2.44140625,-0.000123456789,-1e-07,0.999999999\n"
              "1234.56789,8.1,-725.25,0.5\n");

    // The three lists give frequencies, input amplitudes and output amplitudes, in the order of
    // the header columns.
    AmplitudeSpectrum with_output{{10, 20}, {1.5, 2}, {3, 0}};
    EXPECT_EQ(FrequencyCsv::spectrum_text("# c", with_output),
              "# c\nfrequency_hz,amplitude_u,amplitude_y\n10,1.5,3\n20,2,0\n");
    // Without an output the column stays empty.
    AmplitudeSpectrum input_only{{10}, {1.5}, {}};
    EXPECT_EQ(FrequencyCsv::spectrum_text("# c", input_only),
              "# c\nfrequency_hz,amplitude_u,amplitude_y\n10,1.5,\n");
}

TEST(FrequencyCsv, WritesUtf8UnderAFreshNameEachTime) {
    QTemporaryDir dir;
    in_temporary_folder(dir, [] {
        const QString text = QStringLiteral("# input=Позиция X\nfrequency_hz\n");
        // The returned path starts with "/data_saved/". Later writes with the same time get "_2"
        // and then "_3", so no earlier file is overwritten.
        EXPECT_EQ(FrequencyCsv::write(TIME, text), "/data_saved/freq_5_3_2024_9_7_3.csv");
        EXPECT_EQ(FrequencyCsv::write(TIME, "second"), "/data_saved/freq_5_3_2024_9_7_3_2.csv");
        EXPECT_EQ(FrequencyCsv::write(TIME, "third"), "/data_saved/freq_5_3_2024_9_7_3_3.csv");
        QFile first("data_saved/freq_5_3_2024_9_7_3.csv");
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), text.toUtf8());
        QFile second("data_saved/freq_5_3_2024_9_7_3_2.csv");
        ASSERT_TRUE(second.open(QIODevice::ReadOnly));
        EXPECT_EQ(second.readAll(), QByteArray("second"));
    });
}

TEST(FrequencyCsv, FailureIsThrownNotHidden) {
    QTemporaryDir dir;
    in_temporary_folder(dir, [] {
        // A file where the folder should be.
        QFile blocker(QStringLiteral("data_saved"));
        // An ordinary file named data_saved stops the folder from being created, which forces the
        // failure path.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        try {
            FrequencyCsv::write(TIME, "x");
            ADD_FAILURE() << "no error";
        } catch (const ExportError& error) {
            EXPECT_TRUE(QString::fromStdString(error.what())
                            .startsWith("Export failed: cannot create folder"))
                << error.what();
        }
    });
}
