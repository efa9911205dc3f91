// check_ip_format against a reference of the dotted-quad rule written apart from it: exactly
// four decimal numbers 0 to 255 separated by single dots, each written without leading zeros,
// nothing else. Half of the inputs are built from four fuzzed numbers and separators, so that
// near misses (256, 01, a trailing dot, a blank, a digit of another script) come often.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "check_ip_format.h"

namespace {

bool is_ascii_digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool reference_number(const QString& part) {
    if (part.isEmpty() || part.size() > 3) return false;
    for (QChar c : part) {
        if (!is_ascii_digit(c)) return false;
    }
    if (part.size() > 1 && part[0] == QLatin1Char('0')) return false;
    int value = 0;
    for (QChar c : part) value = value * 10 + (c.unicode() - '0');
    return value <= 255;
}

bool reference_dotted_quad(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        if (!reference_number(part)) return false;
    }
    return true;
}

QString built_address(FuzzedDataProvider& input) {
    static const char16_t* const oddities[] = {u"",  u" ",      u"+",      u"-", u"0",
                                               u".", u"\u0661", u"\uff11", u"\n"};
    QString text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) text += input.ConsumeBool() ? QStringLiteral(".") : QStringLiteral("..");
        text += QString::number(input.ConsumeIntegralInRange<int>(0, 300));
        if (input.ConsumeIntegralInRange<int>(0, 7) == 0)
            text.insert(input.ConsumeIntegralInRange<int>(0, text.size()),
                        QString::fromUtf16(input.PickValueInArray(oddities)));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const QString text = input.ConsumeBool()
                             ? built_address(input)
                             : QString::fromUtf8(input.ConsumeRemainingBytesAsString().c_str(), -1);
    if (check_ip_format(text) != reference_dotted_quad(text)) {
        std::fprintf(stderr, "check_ip_format(\"%s\") is %d, the dotted-quad rule says %d\n",
                     text.toUtf8().constData(), check_ip_format(text), reference_dotted_quad(text));
        std::abort();
    }
    return 0;
}
