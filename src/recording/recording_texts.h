#pragma once

#include <QString>
#include <QtGlobal>

#include "recording_progress.h"
#include "recording_stop.h"

// The recorder's texts: Russian for the window's label, English for the log and the headless
// progress line. Pure functions of the figures.
namespace RecordingTexts {

// The reason a recording ended or was refused, e.g. "не удалось записать файл
// rec_1_1_2024_0_0_0.h5: нет места на диске".
QString russian_reason(const RecordingStop& stop);
QString english_reason(const RecordingStop& stop);
// A system error number as the user reads it; 0: a failure inside the HDF5 library.
QString russian_error(int error_number);

// "6.1 GB" / "6,1 ГБ": megabytes below a gigabyte, gigabytes from there; decimal units.
QString size_text(qint64 bytes, bool russian);
// "00:10:00"; hours go on past a day.
QString clock_text(double seconds);

// "recording 00:10:00, 6.1 GB, 10.2 MB/s, events 2, gaps 0" (event mode: events are files).
QString progress_line(const RecordingProgress& progress);
// The window's state label: "Запись: 00:10:00, 6,1 ГБ, 10,2 МБ/с, свободно 120,5 ГБ" while
// recording; "Записано: <файл>" (event mode "Событий: N, последнее: <файл>") after a stop,
// with the reason when the disk ran short; "Ошибка записи: <причина>" after a failure;
// "Запись не начата: <причина>" after a refused start.
QString state_label(const RecordingProgress& progress);

}  // namespace RecordingTexts
