#pragma once
// The caller's line over file descriptors: a serial device opened by the
// door (the direct driver), the standard input and output the BBS hands
// over (the FOSSIL choice, /FD), or a descriptor the BBS left open for the
// door (a telnet socket, say). The BBS keeps what it handed over: closing
// the port leaves it open, with the flags and, for a terminal, the settings
// it came with. A terminal handed over carries raw bytes while the port is
// open (platform/handed_terminal.h); a socket or pipe is never changed.
// A descriptor left open must be a socket or a terminal other than the
// door's own standard streams and console.
//
// Carrier is DCD where the device has modem lines. Where it has none (a
// pseudo-terminal, a socket, a pipe) the carrier is there until the far side
// hangs up: a hang-up, an end of input or an I/O error on the line. A
// hang-up or termination signal from the BBS counts as a lost carrier too,
// whether a line is open or not: a session at the keyboard must end as
// orderly as one on a line. On a socket an end of file or a reset is one.
//
// On a telnet line (usesTelnet, and the line a socket) the bytes are
// escaped both ways and the caller's negotiations answered
// (platform/telnet_codec.h).
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/handed_terminal.h"
#include "platform/line.h"
#include "platform/line_signals.h"
#include "platform/serial_device.h"
#include "platform/telnet_codec.h"
#include "platform/telnet_relay.h"

namespace platform {

class FdLine : public Line {
public:
    FdLine() = default;
    ~FdLine() override;

    std::optional<int16_t> openPort(const PortRequest& request) override;
    void closePort() override;
    void purgeInput() override;
    bool inputWaiting() override;
    uint8_t readByte() override;
    bool noCarrier() override;
    void setDtr(bool on) override;
    void sendText(std::string_view text) override;
    bool isOpen() const override { return in_ >= 0; }
    bool hangsUpByDtr() const override { return isOpen() && (device_.has_value() || modemLines_); }
    int pollDescriptor() const override { return in_; }
    int beginChildUse() override;
    void endChildUse() override;
    bool carrierEventRaised() const override;

    bool hasBufferedInput() const override { return head_ < buffer_.size(); }

    // The sysop's console terminal when it is not on the door's standard
    // streams: an inherited descriptor that is the console is refused.
    void keepApartFrom(int consoleDescriptor) { console_ = consoleDescriptor; }

private:
    void openDirect(int16_t port, int32_t speed, int16_t flowControl);
    int16_t openHandedOver();  // the fossilStatus
    void openInherited(int descriptor);
    void keepHandedFlags();
    void holdTerminal();
    bool isConsoleDescriptor(int descriptor) const;
    void receive(const char* bytes, size_t size);
    bool sendRaw(std::string_view bytes);
    void askForBinary();
    int startRelay();
    void takeArrived();
    bool farSideGone();
    bool writeSome(std::string_view& rest);
    void waitUntilWritable();
    void discardBuffer();
    void setHandedFlags(bool forChild);

    LineSignals signals_;
    std::optional<SerialDevice> device_;
    std::optional<HandedTerminal> terminal_;  // a terminal handed over, raw while open
    int in_ = -1;
    int out_ = -1;
    bool modemLines_ = false;
    bool hungUp_ = false;
    bool outIsSocket_ = true;
    int handedFlags_[2] = {0, 0};  // the flags the BBS gave standard input and output
    int noLine_ = -1;              // the null device a child gets while no port is open
    int console_ = -1;             // the console's own terminal, when not a standard stream
    std::string buffer_;
    size_t head_ = 0;
    std::optional<TelnetCodec> telnet_;
    // What was agreed on a telnet connection when the port was closed.
    struct KeptTelnet {
        std::pair<dev_t, ino_t> connection;
        TelnetCodec codec;
    };
    std::optional<KeptTelnet> keptTelnet_;
    std::optional<TelnetRelay> relay_;
};

}  // namespace platform
