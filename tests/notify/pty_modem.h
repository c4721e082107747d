#pragma once
// A GSM modem on a pseudo-terminal: the phone opens the terminal's device path, and a thread on the
// other side records each command line with the instant its first byte arrived and answers as a modem
// in PDU mode does ("OK", the "> " prompt, "+CMGS: 7" and "OK"), or with an error, or not at all.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quelm::test {

class PtyModem {
public:
    enum class Mode {
        Answering, // every command and PDU accepted
        CmsError,  // the PDU is refused with "+CMS ERROR: 500"
        CmgsError, // "AT+CMGS" is refused with "ERROR", so no prompt
        CmgfError, // "AT+CMGF=0" is refused with "ERROR"
        Silent,    // nothing is ever answered
    };

    struct Command {
        QByteArray text; // up to and including its CR
        double atMs = 0; // arrival of its first byte, after the modem started
    };

    explicit PtyModem(Mode mode = Mode::Answering)
        : mode_(mode) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(ptsname(master_));
        // Held open so that the terminal stays up while the phone closes and opens it again.
        slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        start_ = std::chrono::steady_clock::now();
        thread_ = std::thread([this] { Run(); });
    }

    ~PtyModem() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        HangUp();
        if (slave_ >= 0)
            ::close(slave_);
    }

    bool Ok() const { return master_ >= 0 && slave_ >= 0 && !path_.isEmpty(); }
    const QString& Path() const { return path_; }
    void SetMode(Mode mode) { mode_ = mode; }

    std::vector<Command> Commands() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    std::vector<QByteArray> Texts() const {
        std::vector<QByteArray> out;
        for (const Command& c : Commands())
            out.push_back(c.text);
        return out;
    }

    // The terminal's line settings as the phone left them.
    termios Settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // Closes the modem's side: the phone's reads then fail as when a USB modem is pulled out.
    void HangUp() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    double Now() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }

    void Answer(const char* text) {
        const ssize_t n = ::write(master_, text, std::char_traits<char>::length(text));
        (void)n;
    }

    void Run() {
        QByteArray line;
        double lineStart = 0;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
                if (p.revents & (POLLHUP | POLLERR))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (line.isEmpty())
                    lineStart = Now();
                line.append(buf[i]);
                if (buf[i] != '\r')
                    continue;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    commands_.push_back({line, lineStart});
                }
                Respond(line);
                line.clear();
            }
        }
    }

    void Respond(const QByteArray& line) {
        const Mode mode = mode_;
        if (mode == Mode::Silent)
            return;
        if (line.startsWith("AT+CMGF")) {
            Answer(mode == Mode::CmgfError ? "\r\nERROR\r\n" : "\r\nOK\r\n");
        } else if (line.startsWith("AT+CMGS=")) {
            Answer(mode == Mode::CmgsError ? "\r\nERROR\r\n" : "\r\n> ");
        } else if (line.contains('\x1A')) {
            Answer(mode == Mode::CmsError ? "\r\n+CMS ERROR: 500\r\n" : "\r\n+CMGS: 7\r\n\r\nOK\r\n");
        }
    }

    std::atomic<Mode> mode_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::chrono::steady_clock::time_point start_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Command> commands_;
};

} // namespace quelm::test
