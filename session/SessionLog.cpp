/*
 * Writes a text log of the session's lines, each stamped with the wall-clock time of its first
 * byte and marked RX or TX. Lines gather in pending_ and reach the file in one write: at the end
 * of each receive visit, after each sent command or typed line end, and on Close. Received bytes
 * are split into lines at CR or LF, and typed bytes gather until the user types a line end. With
 * response time on, each RX line also carries the time sends_ reports since a transmission.
 */
#include "session/SessionLog.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

bool SessionLog::Open(const std::string& path, bool append, bool responseTime)
{
    // Any log already open is finished and written first, so reopening loses none of its lines.
    Close();
    responseTime_ = responseTime;
    received_ = OpenLine();
    typed_ = OpenLine {LogLineBuilder(false), std::nullopt};
    afterCarriageReturn_ = false;
    anySent_ = false;
    sends_.Reset();
    pending_.clear();
    return file_.Open(path, append);
}

void SessionLog::Close()
{
    if (!IsOpen())
        return;
    // Lines still being gathered are written as they stand.
    EndReceivedLine();
    if (typed_.first)
        AppendLine("TX", *typed_.first, typed_.text.Take(), false);
    if (WritePending())
        file_.Close();
}

void SessionLog::Received(const char* data, std::size_t size, Clock::time_point arrival)
{
    if (!IsOpen())
        return;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<uint8_t>(data[i]);
        // afterCarriageReturn_ outlives the chunk, so a CR LF pair split across two chunks still
        // ends one line. For example, "ok\r\n\n" gives the line "ok" and then one empty line.
        const bool lfOfCrLf = byte == '\n' && afterCarriageReturn_;
        afterCarriageReturn_ = byte == '\r';
        if (lfOfCrLf)
            continue;
        if (byte == '\r' || byte == '\n') {
            if (!received_.first)
                received_.first = arrival; // an empty line is a line too
            EndReceivedLine();
            continue;
        }
        if (!received_.first)
            received_.first = arrival;
        received_.text.Put(byte);
    }
}

void SessionLog::WriteReceived()
{
    if (IsOpen())
        WritePending();
}

void SessionLog::SentCommand(
    const char* data, std::size_t size, Clock::time_point start, Clock::time_point end)
{
    if (!IsOpen())
        return;
    // The received line in progress is ended first, so the TX line follows it in the file.
    EndReceivedLine();
    LogLineBuilder text(false);
    for (std::size_t i = 0; i < size; ++i)
        text.Put(static_cast<uint8_t>(data[i]));
    AppendLine("TX", start, text.Take(), false);
    sends_.Transmitted(start, end);
    anySent_ = true;
    WritePending();
}

void SessionLog::SentTyped(char byte, Clock::time_point start, Clock::time_point end)
{
    if (!IsOpen())
        return;
    sends_.Transmitted(start, end);
    anySent_ = true;
    // The typed line is stamped with the start of its first byte; the line end itself is not
    // logged.
    if (!typed_.first)
        typed_.first = start;
    if (byte != '\r' && byte != '\n') {
        typed_.text.Put(static_cast<uint8_t>(byte));
        return;
    }
    EndReceivedLine();
    AppendLine("TX", *typed_.first, typed_.text.Take(), false);
    typed_.first.reset();
    WritePending();
}

void SessionLog::EndReceivedLine()
{
    if (!received_.first)
        return;
    AppendLine("RX", *received_.first, received_.text.Take(), responseTime_);
    received_.first.reset();
}

void SessionLog::AppendLine(
    const char* direction, Clock::time_point first, const std::string& text, bool withResponseTime)
{
    pending_ += LogTimeStamp(WallClockOf(first));
    pending_ += ' ';
    pending_ += direction;
    if (withResponseTime) {
        // For example, 1234 ms gives " +1.234".
        if (anySent_) {
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                sends_.SinceTransmission(first));
            std::array<char, 32> figure {};
            std::snprintf(figure.data(), figure.size(), " +%lld.%03lld",
                static_cast<long long>(since.count() / 1000),
                static_cast<long long>(since.count() % 1000));
            pending_ += figure.data();
        } else {
            pending_ += " -"; // nothing sent yet
        }
    }
    // An empty line gets no space after its direction or figure.
    if (!text.empty())
        pending_ += ' ';
    pending_ += text;
    pending_ += '\n';
}

bool SessionLog::WritePending()
{
    if (pending_.empty())
        return true;
    const bool written = file_.Write(pending_.data(), pending_.size());
    // The lines are dropped even when the write fails; stopped_, when set, is told.
    pending_.clear();
    if (!written && stopped_)
        stopped_();
    return written;
}

std::string LogFileName(const std::string& portName, std::chrono::system_clock::time_point time)
{
    std::string port = portName;
    while (!port.empty() && port.back() == '/')
        port.pop_back();
    if (const auto scheme = port.find("://"); scheme != std::string::npos)
        port.erase(0, scheme + 3);
    else if (const auto slash = port.rfind('/'); slash != std::string::npos)
        port.erase(0, slash + 1);
    for (char& c : port) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local {};
    localtime_r(&seconds, &local);
    std::array<char, 32> date {};
    // Local date and time as year-month-day, then hours, minutes and seconds without separators.
    std::strftime(date.data(), date.size(), "%Y-%m-%d-%H%M%S", &local);
    return "ravelin-" + std::string(date.data()) + (port.empty() ? "" : "-" + port) + ".log";
}
