#pragma once
// The serial-port kit: the one connection to the caller. Implementations are
// a serial device opened by path (the direct driver), the descriptors a BBS
// hands over (the FOSSIL choice, /FD, or a descriptor the BBS left open for
// the door, such as a telnet socket), and a fake for tests.
//
// The kit raises its carrier-loss event (a flag) when inputWaiting or
// sendText find the carrier gone; the framework delivers it at its own check
// points. Nothing is sent or read while no port is open.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// inherited: a descriptor the BBS left open (a socket or a terminal).
enum class PortDriver : int16_t { direct = 0, fossil = 1, inherited = 2 };

// The port to open, by which driver, and the line's format. Speed 0 leaves
// the speed and the character format as the BBS left them.
struct PortRequest {
    int16_t port = 0;  // COMn; 0 opens nothing
    PortDriver driver = PortDriver::direct;
    int16_t irqNumber = 0;    // direct: the UART's interrupt line, which a Linux device does without
    int16_t descriptor = -1;  // inherited: the descriptor the BBS left open
    int16_t dataBits = 0;
    int16_t parity = 0;
    int32_t speed = 0;
    int16_t flowControl = 0;  // 3: XON/XOFF and RTS/CTS both
};

class Line {
public:
    virtual ~Line() = default;

    // The FOSSIL choice answers with its fossilStatus (6484 when the line is
    // usable); the other drivers, and port 0, with nothing. A device that
    // cannot be opened, or a descriptor that is no open socket or terminal
    // or that is the door's own console, is a Failure 68.
    virtual std::optional<int16_t> openPort(const PortRequest& request) = 0;
    // Releases the line, restores its settings and never hangs up.
    virtual void closePort() = 0;
    virtual void purgeInput() = 0;
    virtual bool inputWaiting() = 0;
    // The next received byte, 0 when none waits. Never blocks.
    virtual uint8_t readByte() = 0;
    // True while received bytes are at hand without asking the kernel (taken
    // in already by an earlier read): readByte gives them at no cost beyond
    // the copy, and a wait on the descriptor would not see them.
    virtual bool hasBufferedInput() const { return false; }
    // True when the carrier is absent; false when present or no port is open.
    virtual bool noCarrier() = 0;
    virtual void setDtr(bool on) = 0;
    // Every byte in order, waiting while flow control holds it back; stops
    // (raising the event) when the carrier is lost, or when the door's
    // patience with held output runs out (below).
    virtual void sendText(std::string_view text) = 0;
    virtual bool isOpen() const = 0;

    // Whether a hang-up by DTR is meant on this line: always on a port the
    // door opened by its COMn name, which is the serial port whatever its
    // device; on a line the BBS handed over (a socket, standard input and
    // output) only where its device reports modem lines. Where it is false,
    // setDtr does nothing and nothing waits for a DTR change.
    virtual bool hangsUpByDtr() const { return true; }

    // The descriptor to wait on for received bytes and hang-ups; -1 when none.
    virtual int pollDescriptor() const = 0;

    // Hands the line to a child process (the protocol driver) for its
    // standard input and output, and takes it back afterwards. -1 when the
    // child should keep the door's own standard input and output (a
    // handed-over line). With no port open the child gets the null device:
    // the door's own standard input and output are then the sysop's console.
    // On a telnet line the child gets a relay that escapes for it, with
    // BINARY asked for both ways first.
    virtual int beginChildUse() = 0;
    virtual void endChildUse() = 0;

    // Whether the line speaks telnet where it is a network connection, from
    // the next openPort on.
    void useTelnet(bool on) { telnet_ = on; }
    bool usesTelnet() const { return telnet_; }

    // While the caller takes none of the door's output (a full window, an
    // XOFF that never ends), sendText asks this about once a second whether
    // to wait on; `holdBegan` is true for the first question of each hold.
    // When it says no, the line counts as lost. Without it the line waits as
    // long as the carrier lasts.
    using OutputPatience = std::function<bool(bool holdBegan)>;
    void whileOutputHeld(OutputPatience patience) { patience_ = std::move(patience); }

    // A line may also count events it learns of outside its own calls (a
    // hang-up signal, say).
    virtual bool carrierEventRaised() const { return carrierEvent_; }
    void clearCarrierEvent() { carrierEvent_ = false; }

protected:
    void raiseCarrierEvent() { carrierEvent_ = true; }
    bool patientWithHeldOutput(bool holdBegan) const { return !patience_ || patience_(holdBegan); }

private:
    OutputPatience patience_;
    bool carrierEvent_ = false;
    bool telnet_ = false;
};

}  // namespace platform
