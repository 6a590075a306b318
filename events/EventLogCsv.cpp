// SPDX-License-Identifier: GPL-3.0-or-later
#include "events/EventLogCsv.h"

#include "capture/EventRing.h"
#include "events/MessageKind.h"
#include "results/NoteName.h"

namespace {

// The kind itself is the index, so the names must stand in the order of MessageKind's enumerators;
// a kind added or moved there needs the same change here.
const char* KindName(MessageKind kind)
{
    static const char* const names[MessageKindCount] = {"Note On",        "Note Off",         "Poly Pressure", "Control Change",
                                                        "Program Change", "Channel Pressure", "Pitch Bend"};
    return names[static_cast<int>(kind)];
}

// Microseconds as ms with three decimals, exactly.
std::string Milliseconds(std::uint64_t micros)
{
    // The remainder is 0 to 999, one to three digits, so the padding count below can't go
    // negative: 12045 gives "45", padded to "045", and the result is "12.045".
    std::string fraction = std::to_string(micros % 1000);
    return std::to_string(micros / 1000) + '.' + std::string(3 - fraction.size(), '0') + fraction;
}

// As the Event Log's flags read in English, the crosstalk's interval in ms as the other times.
std::string FlagText(const TimingVerdict& verdict)
{
    std::string flag;
    if (verdict.doubleTrigger)
        flag = "double trigger";
    if (verdict.possibleCrosstalk) {
        // One strike can carry both flags, which then share the one field.
        if (!flag.empty())
            flag += ", ";
        flag += "possible crosstalk from " + NoteName(verdict.crosstalkFrom) + " (" + std::to_string(verdict.crosstalkFrom)
                + "), " + Milliseconds(verdict.crosstalkAfterMicros) + " ms";
    }
    return flag;
}

std::string LossText(std::uint32_t mark)
{
    const std::uint32_t count = LossMarkCount(mark);
    const bool one = count == 1;
    return std::to_string(count)
           + (LossMarkKind(mark) == PeriodsMissedMark ? (one ? " period missed here" : " periods missed here")
                                                      : (one ? " message lost here" : " messages lost here"));
}

// A field as CSV gives it: quoted, its quotes doubled, where it holds a comma, a quote or a line end.
std::string Field(const std::string& text)
{
    // Text without these characters goes out as it is, so a plain flag or value gets no quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string BuildEventLogCsv(const std::vector<LoggedEvent>& events, std::uint64_t startMicros)
{
    std::string csv = "time_ms,gap_ms,channel,kind,note,name,value,bytes,flag\r\n";
    for (const LoggedEvent& event : events) {
        const std::uint32_t message = event.message;
        // The difference is unsigned, so an event stamped before the start is given 0.000 rather
        // than a huge wrapped time.
        csv += Milliseconds(event.micros > startMicros ? event.micros - startMicros : 0) + ',';
        // This comes before the message is read as a channel message. The comma after the time and
        // these seven leave gap to bytes empty and put the loss text in the ninth column, flag.
        if (IsLossMark(message)) {
            csv += ",,,,,,," + Field(LossText(message)) + "\r\n";
            continue;
        }
        // A gap of 0 is a real one and prints "0.000"; a negative one means no gap and leaves the
        // field empty.
        if (event.gapMicros >= 0)
            csv += Milliseconds(static_cast<std::uint64_t>(event.gapMicros));
        csv += ',' + std::to_string((message & 0x0F) + 1) + ',' + KindName(KindOf(message)) + ',';
        if (HasKey(message)) {
            const int note = static_cast<int>((message >> 8) & 0x7F);
            csv += std::to_string(note) + ',' + NoteName(note);
        } else {
            // With the comma that opens the next append, this leaves both note and name empty, so
            // the columns stay aligned.
            csv += ',';
        }
        csv += ',' + Field(ValueText(message)) + ',' + BytesText(message) + ',' + Field(FlagText(event.verdict)) + "\r\n";
    }
    return csv;
}
