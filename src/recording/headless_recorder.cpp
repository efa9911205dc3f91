/*
 * Runs a recording without a window. run parses the options, reads the set-up when one is given,
 * installs the signal handlers and calls _record. _record starts a RecordingWriter and loops on
 * the main thread, connecting a ScopeClient whose receive loop runs on its own thread and handing
 * each ready block to the writer. It starts afresh when the receive loop stops and prints progress
 * every PROGRESS_EVERY_MS. The loop ends when a signal sets stop_requested or the writer stops
 * running. Then the writer is stopped, receiving ended and the writer waited for before the final
 * report.
 */
#include "headless_recorder.h"

#include <signal.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "headless_setup.h"
#include "plot_data.h"
#include "recording_texts.h"
#include "recording_writer.h"
#include "scope_client.h"

namespace {

// Atomic because the signal handler writes it while the main loop reads it.
std::atomic<bool> stop_requested{false};

void request_stop(int) {
    stop_requested = true;
}

void install_signal_handlers() {
    // Zero-initialized, so sa_flags is 0 and no extra flag such as SA_RESTART is set.
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file past the size limit is a write error to report, not a reason to die.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

void print_line(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    // Flushed at once, so each line shows up when stderr goes to a pipe or a file.
    std::fflush(stderr);
}

using Clock = std::chrono::steady_clock;

// Sleeps up to `ms`, waking early on a stop request or the end of the recording.
void pause(int ms, const RecordingWriter& writer) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    // Polls every 10 ms, so a stop or the writer's end is noticed within about that long.
    while (!stop_requested && writer.running() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

bool HeadlessRecorder::requested(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return HeadlessOptions::requested(arguments);
}

int HeadlessRecorder::run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    std::optional<HeadlessOptions> options =
        HeadlessOptions::parse(QCoreApplication::arguments(), error);
    if (!options) {
        print_line(error + QStringLiteral("\nSee --record --help for the options."));
        // A bad command line and a bad set-up both return EXIT_USAGE; write trouble returns
        // EXIT_WRITE.
        return EXIT_USAGE;
    }
    if (options->help) {
        std::fputs(HeadlessOptions::help_text().toLocal8Bit().constData(), stdout);
        return EXIT_OK;
    }
    const bool scope_needed =
        options->scope_fields || options->settings.mode == RecordingMode::EVENT;
    if (!options->setup.isEmpty()) {
        const std::optional<HeadlessSetup> setup =
            HeadlessSetup::read(options->setup, scope_needed, error);
        if (!setup) {
            print_line(error);
            return EXIT_USAGE;
        }
        // The set-up's channels replace the fields only for scope fields, while its trigger and
        // before and after times are always taken.
        if (options->scope_fields) options->settings.fields = setup->scope_fields;
        options->settings.trigger = setup->trigger;
        options->settings.before_s = setup->before_s;
        options->settings.after_s = setup->after_s;
    }
    install_signal_handlers();
    return HeadlessRecorder(*options)._record();
}

int HeadlessRecorder::_record() {
    RecordingWriter writer(_options.settings);
    if (const std::optional<RecordingStop> refused = writer.start()) {
        print_line(RecordingTexts::english_reason(*refused));
        // A refusal for lack of a trigger is a set-up problem and returns EXIT_USAGE; any other
        // refusal is a write failure.
        return refused->cause == RecordingStop::Cause::NO_TRIGGER ? EXIT_USAGE : EXIT_WRITE;
    }
    const int record_words = static_cast<int>(OutputStreamerStructure().structure.size());
    std::shared_ptr<ScopeClient> client;
    std::thread receiving;
    // Aborting first lets work() return, so the join cannot wait forever; only then is the client
    // dropped.
    auto end_receiving = [&] {
        if (client) client->abort_receive();
        if (receiving.joinable()) receiving.join();
        client.reset();
    };
    auto next_progress = Clock::now() + std::chrono::milliseconds(PROGRESS_EVERY_MS);
    bool told_unreachable = false;
    while (!stop_requested && writer.running()) {
        if (!client) {
            auto attempt = std::make_shared<ScopeClient>(_options.address, record_words,
                                                         PlotData::SEGMENT_LENGTH, _options.port);
            try {
                attempt->connect_to_server(_options.address, _options.port);
                client = attempt;
                // The thread holds its own shared_ptr, so the client lives as long as its receive
                // loop runs.
                receiving = std::thread([receiver = client] { receiver->work(); });
                told_unreachable = false;
            } catch (const std::exception& failure) {
                // Printed once per outage; a successful connection clears the flag, so the next
                // outage is reported again.
                if (!told_unreachable)
                    print_line(
                        QStringLiteral("cannot connect to %1 (%2), retrying")
                            .arg(_options.settings.source, QString::fromLocal8Bit(failure.what())));
                told_unreachable = true;
                pause(OSClient::RECONNECT_PAUSE_MS, writer);
            }
        } else if (std::optional<ReadyBlock> block = client->get_ready_block()) {
            writer.take_block(block->bytes, block->connection);
        } else if (client->link_state() == OSClient::LinkState::STOPPED) {
            // The receive loop gave up on an error it cannot reconnect from: start afresh.
            print_line(QStringLiteral("receiving stopped (%1), connecting again")
                           .arg(client->stop_reason()));
            end_receiving();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (Clock::now() >= next_progress) {
            print_line(RecordingTexts::progress_line(writer.progress()));
            // Adding to the deadline, not restarting from now, keeps the lines on a fixed schedule
            // despite loop delays.
            next_progress += std::chrono::milliseconds(PROGRESS_EVERY_MS);
        }
    }
    // The writer is told to stop before receiving ends, and is waited for last so the final
    // progress includes everything it wrote.
    writer.stop();
    end_receiving();
    writer.wait();
    const RecordingProgress progress = writer.progress();
    print_line(RecordingTexts::progress_line(progress));
    print_line(RecordingTexts::english_reason(progress.stop) +
               QStringLiteral(" %1 file(s), last: %2, %3 records of it on disk")
                   .arg(progress.files)
                   .arg(progress.last_file.isEmpty() ? QStringLiteral("none") : progress.last_file)
                   .arg(progress.durable_records));
    // The exit code follows whether the writer stopped on a failure, not how the loop ended.
    return progress.stop.failed() ? EXIT_WRITE : EXIT_OK;
}
