/*
 * Runs each export read as a task on a private ProcessThread and comes back to the GUI thread
 * through queue_call. There the done callback runs and finished(number) is emitted. Reads are
 * numbered from 1 in the order asked. _finished holds the last number handed over, which wait()
 * checks while it runs a local event loop.
 */
#include "export_opener.h"

#include <QEventLoop>

#include "native_path.h"
#include "process_thread.h"
#include "thread_order.h"

ExportOpener::ExportOpener() : _worker(std::make_unique<ProcessThread>()) {
    _worker->start();
}

ExportOpener::~ExportOpener() {
    _worker->stop_thread();
    _worker->wait_finished();
}

int ExportOpener::read(const QString& folder, Done done) {
    const int number = ++_reads;
    // The path's bytes as the file system has them: the reader never converts them back.
    const QByteArray path = NativePath::to_bytes(folder);
    _worker->add_task([this, number, path, done = std::move(done)] {
        auto outcome = std::make_shared<const ExportReader::Outcome>(ExportReader::try_read(path));
        queue_call(this, [this, number, outcome, done] {
            _finished = number;
            done(*outcome);
            emit finished(number);
        });
    });
    return number;
}

void ExportOpener::wait(int number) {
    // A read already handed over returns at once; otherwise the loop quits at the first finished
    // number at or past the one awaited.
    if (_finished >= number) return;
    QEventLoop loop;
    connect(this, &ExportOpener::finished, &loop, [&loop, number](int finished_number) {
        if (finished_number >= number) loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
