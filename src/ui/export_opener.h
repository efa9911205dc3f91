#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "export_reader.h"

class ProcessThread;

// Reads export folders on a worker of its own, one after another in the order asked, and hands
// each outcome to the GUI thread: a slow or large export never holds the window, and a FIFO is
// refused by the reader without being opened. Each saved-data controller has one, for its opens
// and its comparisons.
class ExportOpener : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const ExportReader::Outcome&)>;

    ExportOpener();
    // Waits for the read in hand; outcomes not yet handed over are dropped.
    ~ExportOpener() override;

    // Starts reading `folder` (a path as NativePath carries it); `done` runs on the GUI thread
    // with the outcome. Returns the read's number.
    int read(const QString& folder, Done done);
    // Runs the event loop, user input held back, until read `number` has been handed over.
    void wait(int number);

signals:
    void finished(int number);

private:
    std::unique_ptr<ProcessThread> _worker;
    int _reads = 0;
    int _finished = 0;
};
