#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cursor_lines.h"
#include "cursor_readout.h"

class PlotCanvas;
class ProcessThread;
class RecordingPlot;
class RecordingReader;

// The viewer's A/B cursors and their readout (the scope's widgets, their names followed by
// "_record"): the cursors snap to samples, and the figures of every channel shown are computed
// from every sample between them, read in chunks on a worker of its own, «Расчёт…» meanwhile.
// A newer request drops the result of an older one. Lives on the GUI thread.
class RecordingCursors : public QObject {
    Q_OBJECT

public:
    static inline const QString COMPUTING = QStringLiteral("Расчёт…");

    struct Channel {
        QString name;  // «<n>: <field>»
        QColor color;
        int slot = 0;
        double scale = 1;
    };
    using Channels = std::function<std::vector<Channel>()>;

    RecordingCursors(QObject* form, RecordingPlot& plot, Channels channels);
    ~RecordingCursors() override;

    // A new recording: the lines go back into the view, nothing is being computed.
    void set_recording(std::shared_ptr<const RecordingReader> reader);
    bool is_on() const;
    // The cursors' samples, lower first, while they are on.
    std::optional<std::pair<qint64, qint64>> range() const;
    // Computes the figures anew (channels changed); nothing while off.
    void refresh();
    // Whether a computation is on its way.
    bool computing() const { return _computing; }

    const CursorLines& lines() const { return *_lines; }

signals:
    // The figures of the latest request are shown.
    void shown();

private:
    void _switch(bool on);
    void _move(CursorLines::Cursor cursor, double x);
    void _show_times();
    qint64 _sample(CursorLines::Cursor cursor) const;

    CursorReadout::Widgets _w;
    RecordingPlot& _plot;
    Channels _channels;
    std::unique_ptr<CursorLines> _lines;
    std::shared_ptr<const RecordingReader> _reader;
    std::unique_ptr<ProcessThread> _worker;
    std::atomic<int> _generation{0};
    // Set when the computation on its way is no longer wanted.
    std::shared_ptr<std::atomic<bool>> _cancel = std::make_shared<std::atomic<bool>>(false);
    bool _computing = false;
};
