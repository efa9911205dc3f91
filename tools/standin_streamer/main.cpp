// Stand-in output streamer: a local server that speaks the controller's stream format, for
// trying the oscilloscope without a controller, and for tests and benchmarks.

#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>

#include "standin_server.h"

namespace {

// Set by the signal handler and read by the server through the reference passed to StandinServer.
std::atomic<bool> stop_requested{false};

void request_stop(int) {
    // Only sets the flag; the server's poll loops notice it.
    stop_requested = true;
}

void install_stop_handlers() {
    // Zero-initialised, so sa_flags is 0.
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call returns at once and the stop is seen.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool read_count(const QCommandLineParser& parser, const QCommandLineOption& option,
                std::optional<std::uint64_t>& count) {
    // When the option is absent, count is left empty and the result is true. Otherwise the value
    // is parsed as an unsigned 64-bit number, and a failed parse returns false, which makes main
    // exit with 2.
    if (!parser.isSet(option)) return true;
    bool ok = false;
    count = parser.value(option).toULongLong(&ok);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("output_streamer_standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in output streamer: serves sample records on 127.0.0.1 to one client after "
        "another."));
    parser.addHelpOption();
    // With 0 the system picks the port, and the chosen port is printed once the server listens.
    const QCommandLineOption port({"p", "port"}, "Port to listen on; 0 picks a free one.", "port",
                                  QString::number(StandinServer::DEFAULT_PORT));
    const QCommandLineOption rate(
        "rate-multiple", "Records per second as a multiple of 20000 (default 1).", "x", "1");
    const QCommandLineOption fast("fast", "Send as fast as the socket takes.");
    const QCommandLineOption stop_after("stop-after",
                                        "Send n records, close the connection and exit.", "n");
    const QCommandLineOption drop_after("drop-after", "Close each connection after n records.",
                                        "n");
    const QCommandLineOption silent_after(
        "silent-after", "After n records send nothing more but keep the connection.", "n");
    const QCommandLineOption random_chunks("random-chunks", "Send in chunks of random sizes.");
    const QCommandLineOption seed("seed", "Seed of the random chunk sizes (default 1).", "n", "1");
    const QCommandLineOption cut_at(
        "cut-at", "End each connection after n bytes, wherever they fall (also inside a record).",
        "bytes");
    const QCommandLineOption reset("reset", "End connections with a reset instead of a close.");
    const QCommandLineOption continue_counter(
        "continue-counter",
        QStringLiteral("A new connection goes on counting from where the previous one stopped, "
                       "after a gap of %1 records.")
            .arg(StandinServer::CONTINUE_GAP_RECORDS));
    const QCommandLineOption chaos(
        "chaos",
        "Random faults with this seed, one per connection: cuts anywhere (some with a reset), "
        "silences of 1.5 to 12.5 s, bursts at 40 times the rate, refusals of 1 to 4 s. Implies "
        "--continue-counter. Each fault is reported on standard error.",
        "seed");
    const QCommandLineOption event_every(
        "event-every",
        "Every t seconds an event for triggers: DIN 1 / Модуль 1 high for 10 ms and a step of "
        "axis 1's position reference.",
        "t");
    parser.addOptions({port, rate, fast, stop_after, drop_after, silent_after, random_chunks, seed,
                       cut_at, reset, continue_counter, chaos, event_every});
    // Added on its own because its help text is built from the exciter's constants.
    const QCommandLineOption excite(
        "excite", QStringLiteral("Axis %1's velocity reference: a logarithmic chirp from %2 Hz to "
                                 "%3 Hz every %4 s plus a little noise; its actual velocity "
                                 "follows through a second-order low pass of natural frequency "
                                 "%5 Hz and damping %6, %7 records late.")
                      .arg(AxisExciter::AXIS)
                      .arg(AxisExciter::CHIRP_START_HZ)
                      .arg(AxisExciter::CHIRP_END_HZ)
                      .arg(AxisExciter::SWEEP_SECONDS)
                      .arg(AxisExciter::NATURAL_FREQUENCY_HZ)
                      .arg(AxisExciter::DAMPING)
                      .arg(AxisExciter::DELAY_RECORDS));
    parser.addOption(excite);
    parser.process(app);

    StandinServer::Options options;
    bool ok_port = false, ok_rate = false, ok_seed = false;
    options.port = parser.value(port).toInt(&ok_port);
    options.rate_multiple = parser.value(rate).toDouble(&ok_rate);
    // Seeds only the random chunk sizes; chaos has its own seed.
    options.seed = parser.value(seed).toUInt(&ok_seed);
    options.fast = parser.isSet(fast);
    options.random_chunks = parser.isSet(random_chunks);
    options.excite = parser.isSet(excite);
    const bool ok_counts = read_count(parser, stop_after, options.stop_after) &&
                           read_count(parser, drop_after, options.drop_after) &&
                           read_count(parser, silent_after, options.silent_after) &&
                           read_count(parser, cut_at, options.cut_at);
    options.reset = parser.isSet(reset);
    // Chaos implies continue_counter, so the time stamps keep counting forward after each fault
    // instead of restarting at 0.
    options.continue_counter = parser.isSet(continue_counter) || parser.isSet(chaos);
    bool ok_chaos = true;
    if (parser.isSet(chaos)) options.chaos = parser.value(chaos).toUInt(&ok_chaos);
    bool ok_event = true;
    if (parser.isSet(event_every)) {
        const double seconds = parser.value(event_every).toDouble(&ok_event);
        // For example, 0.5 s gives 10000 records. A period under one record, or a NaN, fails the
        // check below, because NaN fails every comparison.
        const double records = seconds * RecordGenerator::RECORDS_PER_SECOND;
        ok_event = ok_event && records >= 1 && records < 1e15;
        if (ok_event) options.event_every = static_cast<std::uint64_t>(std::llround(records));
    }
    // Every bad value ends with exit code 2, before any socket is opened. A cut of 0 bytes is
    // refused as well.
    if (!ok_port || options.port < 0 || options.port > 65535 || !ok_rate ||
        options.rate_multiple <= 0 || !ok_seed || !ok_counts || !ok_chaos || !ok_event ||
        (options.cut_at && *options.cut_at == 0)) {
        std::fprintf(stderr, "Invalid option value; see --help\n");
        return 2;
    }

    // Installed before the server binds, so SIGINT or SIGTERM during bind or serve sets the flag
    // instead of ending the process.
    install_stop_handlers();
    try {
        StandinServer server(options, stop_requested);
        // Printed after the constructor has bound the socket, so a port of 0 shows as the port
        // actually chosen; the flush lets a reader on a pipe see it at once.
        std::printf("listening on 127.0.0.1:%d\n", server.port());
        std::fflush(stdout);
        server.serve();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
