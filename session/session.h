#pragma once
// The one record every module of the door shares, in groups by concern: the
// caller, the BBS and the door, the caller's line, the clocks, the console
// switches, the output cursor and the last input, and what each drop-file
// format keeps only to write it back. Fields are read and written by name;
// no module keeps a private copy of one.
//
// Yes/no fields hold -1 for yes and 0 for no, except localMode, fossilMode,
// telnetLine, chatActive, helpBarShown, suppressNextNewline and logoffRequested (1 for
// yes) and errorCorrected (1 or -1, as the drop-file format that set it).

#include <array>
#include <cstdint>
#include <string>

namespace vantry {

// The drop-file format the session was started with: its reader sets it and
// the session end picks the writer by it. The codes are the ones the door has
// always used; no format has code 5, and nothing is written back for it.
enum class DropFileKind : int16_t {
    none = 0,
    pcboardSys = 1,
    usersSys = 2,
    doorSys = 3,
    callinfo = 4,
    unused = 5,
    dorinfo = 6,
    sfdoors = 7,
    userinfo = 8,
    gtuser = 9,
    tribbs = 10,
    door32Sys = 11,
};

// PCBOARD.SYS and USERS.SYS: the sessions with a PCBoard node behind them
// (its sysop flag, its caller log).
constexpr bool isPcboardKind(DropFileKind kind) {
    return kind == DropFileKind::pcboardSys || kind == DropFileKind::usersSys;
}

// The orderly ways a session ends (vantry/session_end.h), by the letter the
// session log records each with.
enum class SessionEnd : char {
    thankYou = 'Y',  // the thank-you lines, then back to the BBS
    logOff = 'G',    // minutes used, thanks, the hang-up; exit code 62 or 1
    quiet = 'N',     // straight back to the BBS
};

// The running door that holds the record (session/door.h). An operation over
// the session takes the door, and its header needs no more than the name: the
// whole door brings every interface of the platform with it.
struct Door;

struct Session {
    // The caller and the account, as the drop file describes them.
    std::string userName;                           // caller's full name; the door's account file is matched against it
    std::string firstName;                          // caller's first name; start-up fills it from userName when the drop file left it empty
    std::string lastName;                           // caller's last name
    std::string userAlias;                          // caller's alias or handle
    std::string userCity;                           // caller's city
    std::string homePhone;                          // caller's home phone
    std::string dataPhone;                          // caller's business or data phone
    std::string birthDate;                          // caller's birth date
    std::string userPassword;                       // caller's password
    std::string userComment;                        // caller comment
    int32_t securityLevel = 0;                      // caller's security level
    int16_t timesOn = 0;                            // number of calls of the caller
    std::string lastDateCalled;                     // date of the caller's previous call, "MM-DD-YY" from the drop files
    std::string lastScanDate;                       // date of the last new-files scan
    std::string expirationDate;                     // registration expiry date of the caller's BBS account
    std::string expertMode;                         // expert mode "Y"/"N"
    int16_t pageLength = 0;                         // screen lines per page
    std::string defaultProtocol;                    // caller's default transfer protocol
    int16_t ansiRequested = 0;                      // yes/no: the drop file asks for colour
    std::string graphicsMode;                       // graphics setting text of the drop file
    std::string currentConference;                  // current conference
    std::string conferencesJoined;                  // conferences text of DOOR.SYS / CALLINFO.BBS
    int16_t userRecordNumber = 0;                   // caller's record number in the BBS user file
    std::string userRecordText;                     // that number's line in a text drop file, as written
    int32_t messagesLeft = 0;                       // messages left by the caller
    int32_t totalUploads = 0;                       // number of uploads
    int32_t totalDownloads = 0;                     // number of downloads
    int32_t totalUploadK = 0;                       // kilobytes uploaded in total
    int32_t totalDownloadK = 0;                     // kilobytes downloaded in total
    int32_t dailyDownloadK = 0;                     // kilobytes downloaded today
    int32_t maxDailyDownloadK = 0;                  // daily download limit in kilobytes
    int32_t bytesAllowed = 0;                       // PCBoard download allowance in bytes
    int32_t filesToday = 0;                         // files downloaded today

    // The BBS, its sysop and the door, as the drop file and the configuration name them.
    std::string boardName;                          // name of the BBS the caller returns to (configuration line 2)
    std::string bbsName;                            // BBS name as a drop file gives it
    std::string sysopFirstName;                     // sysop's first name (configuration line 3)
    std::string sysopLastName;                      // sysop's last name (configuration line 4)
    std::string sysopFullName;                      // first and last name of the sysop with one blank between
    int16_t nodeNumber = 0;                         // node number; after the account lookup the door puts the caller's own node number here
    std::string doorName = "Tolvex";                // name of the door program
    std::string doorVersion = " v1.0";              // version text of the door program
    std::string configPath;                         // path of the configuration file
    std::string dropFilePath;                       // full path of the drop file, trimmed, upper-cased, placeholders expanded
    DropFileKind dropFileKind = DropFileKind::none;  // the drop-file format
    std::string pcbDatPath;                         // path of PCBOARD.DAT
    std::string usersFilePath;                      // path of the PCBoard user file
    std::string callerLogPath;                      // base name of the PCBoard caller log
    std::string pcbSysopFlag;                       // PCBoard one-character flag shown on the status line

    // The caller's line.
    int16_t comPort = 0;                            // serial port number 1 to 15; 0 = no port (local)
    std::string comPortText;                        // port line of the drop file or configuration as read
    std::string baudRate;                           // connect rate as decimal text, or "LOCAL" for a session at the sysop's keyboard; decides localMode after the drop file is read
    std::string baudRateText;                       // DOOR.SYS line 2 as read
    std::string lockedBaudRate;                     // rate at which the port runs, as text
    int16_t errorCorrected = 0;                     // yes (1 or -1) when the link is error-correcting
    int16_t localMode = 0;                          // 1 = local session: nothing is sent to or read from the serial port
    int16_t fossilMode = 0;                         // 1 = the port is driven through the FOSSIL driver (/FD)
    int16_t fossilStatus = 0;                       // filled by the serial kit when it opens a FOSSIL port; 6484 = driver present
    int16_t irqNumber = 0;                          // interrupt line of the UART for the direct driver; 0 = the serial kit's default
    int16_t lineHandle = 0;                         // DOOR32.SYS: descriptor of the caller's line left open by the BBS; 0 = none
    int16_t telnetLine = 0;                         // 1 = the caller's line speaks telnet where it is a socket

    // The clocks: the caller's minutes and the door's own.
    std::string logonTime;                          // time of logon "HH:MM"
    int16_t logonMinute = 0;                        // logonTime as minutes since midnight
    int32_t logonSeconds = 0;                       // SFDOORS.DAT logon time in seconds since midnight
    int16_t minutesLeft = 0;                        // minutes the caller had when the door started
    int16_t timeAllowed = 0;                        // PCBOARD.SYS time-allowed word / SFDOORS.DAT line 14
    int16_t elapsedTimeOn = 0;                      // PCBoard minutes used earlier today
    int16_t startMinute = 0;                        // time of day at door start as hours × 60 + minutes
    int16_t nowMinute = 0;                          // current minute of the day, 1440 added when it is before startMinute
    int16_t minutesInDoor = 0;                      // minutes since the door started
    int16_t minutesUsed = 0;                        // minutes used in this call
    int16_t minutesRemaining = 0;                   // minutes the caller has left now, never below 0
    int16_t timeDeducted = 0;                       // minutes the sysop took from (positive) or gave to (negative) the caller during the session
    int16_t inactivityTimeout = 240;                // keyboard inactivity limit in seconds
    int32_t lastActivity = 0;                       // seconds since midnight of the last accepted key; the inactivity clock

    // The console switches.
    int16_t localDisplay = 0;                       // yes/no: the local console mirrors the session and shows the status line
    int16_t ansiActive = 0;                         // yes/no: the caller's terminal takes ANSI sequences
    int16_t pageBell = 0;                           // page-bell switch, yes/no
    int16_t callerAlarm = 0;                        // caller-alarm switch, yes/no
    int16_t printerOn = 0;                          // printer switch, yes/no
    int16_t helpBarShown = 0;                       // 1 while the sysop help bar occupies the bottom rows
    int16_t chatActive = 0;                         // 1 while sysop chat runs

    // The output cursor, the last input and the way out.
    int16_t cursorRow = 1;                          // row (1 to 23) at which the next output continues
    int16_t cursorCol = 1;                          // column (1 to 80) at which the next output continues
    std::string inputResult;                        // result of the last readInput: the typed text, "-1" on time-out, or a special word
    int16_t lastKeyCode = 0;                        // code of the last key decoded
    int16_t suppressNextNewline = 0;                // 1 = the next normal return of readInput ends no line
    int16_t logoffRequested = 0;                    // 1 when endSession was asked to log the caller off

    // The control characters as texts.
    std::string lineEnd;                            // carriage return and line feed
    std::string escapeText;                         // the escape character (27)
    std::string spaceText;                          // a blank (32)
    std::string backspaceText;                      // the backspace character (8)

    // What DOOR.SYS keeps for its write-back.
    int16_t dataBits = 0;                           // DOOR.SYS line 3
    std::string secondsLeftText;                    // DOOR.SYS line 18, written back unchanged
    std::string mainDirPath;                        // DOOR.SYS line 33
    std::string genDirPath;                         // DOOR.SYS line 34
    std::string sysopName;                          // DOOR.SYS line 35
    std::string eventTime;                          // DOOR.SYS line 37
    std::string ansiSupportedText;                  // DOOR.SYS line 39 / USERINFO.DAT line 4 yes/no text, kept for write-back
    std::string recordLockingText;                  // DOOR.SYS line 40 / DORINFO line 6, kept for write-back
    int16_t defaultColor = 0;                       // DOOR.SYS line 41, the BBS's default colour
    int16_t timeCredits = 0;                        // DOOR.SYS line 42
    std::string lastCallTime;                       // DOOR.SYS line 45
    int32_t maxDailyFiles = 0;                      // DOOR.SYS line 46
    int16_t doorsOpened = 0;                        // DOOR.SYS line 51

    // What CALLINFO.BBS keeps for its write-back.
    std::string callinfoLine10;                     // CALLINFO.BBS line 10 / USERINFO.DAT line 7
    std::string logonStamp;                         // CALLINFO.BBS line 11 / USERINFO.DAT line 6
    int32_t callinfoLine16 = 0;                     // CALLINFO.BBS line 16
    std::string lastCallStamp;                      // CALLINFO.BBS line 18
    std::string callinfoLine24;                     // CALLINFO.BBS line 24
    std::string callinfoLine27;                     // CALLINFO.BBS line 27 / USERINFO.DAT line 3
    std::string callinfoLine28;                     // CALLINFO.BBS line 28
    std::string callinfoLine32;                     // CALLINFO.BBS line 32, kept for write-back
    std::string connectInfo;                        // CALLINFO.BBS line 33 (connection description)
    std::string callinfoLine34;                     // CALLINFO.BBS line 34
    std::string callinfoLine36;                     // CALLINFO.BBS line 36 / USERINFO.DAT line 14

    // What DORINFOx.DEF keeps for its write-back.
    std::string dorinfoSysopFirst;                  // DORINFO line 2
    std::string dorinfoSysopLast;                   // DORINFO line 3
    std::string dorinfoBaudLine;                    // DORINFOx.DEF line 5 whole
    std::string optionalLastLine;                   // DORINFO line 13 / SFDOORS line 33; written back only when not empty

    // What SFDOORS.DAT keeps for its write-back.
    int32_t sfdoorsLine8 = 0;                       // SFDOORS.DAT line 8
    std::string sfdoorsLine9;                       // SFDOORS.DAT line 9, kept for write-back
    std::string sfAnsiText;                         // SFDOORS.DAT line 10 ("TRUE"/"FALSE"), kept for write-back
    int32_t sfdoorsLine16 = 0;                      // SFDOORS.DAT line 16 times 60
    std::string sfdoorsLine17;                      // SFDOORS.DAT line 17
    std::string sfdoorsLine18;                      // SFDOORS.DAT line 18
    std::string sfdoorsLine19;                      // SFDOORS.DAT line 19
    std::string sfdoorsLine20;                      // SFDOORS.DAT line 20
    std::string sfdoorsLine22;                      // SFDOORS.DAT line 22
    std::string sfdoorsLine23;                      // SFDOORS.DAT line 23
    int32_t sfdoorsLine25 = 0;                      // SFDOORS.DAT line 25

    // What USERINFO.DAT keeps for its write-back.
    std::string userinfoLine9;                      // USERINFO.DAT line 9
    int16_t userinfoValue10 = 0;                    // USERINFO.DAT line 10 / USERS.SYS bytes 226 and 227
    int16_t userinfoValue11 = 0;                    // USERINFO.DAT line 11, written back unchanged
    std::string userinfoLine12;                     // USERINFO.DAT line 12
    int16_t userinfoValue13 = 0;                    // USERINFO.DAT line 13, written back
    std::string logoffFlagText;                     // USERINFO.DAT line 16; "Y" when the caller is logged off
    int32_t userinfoValue17 = 0;                    // USERINFO.DAT line 17
    int32_t userinfoValue18 = 0;                    // USERINFO.DAT line 18

    // What TRIBBS.SYS keeps for its write-back.
    std::string tribbsLine15;                       // TRIBBS.SYS line 15

    // What PCBOARD.SYS and the PCBoard user file keep for their write-back.
    std::string nodeChatFlag;                       // PCBOARD.SYS one-character field, kept for write-back
    std::string pcbLanguage;                        // PCBOARD.SYS language field
    std::array<uint8_t, 128> pcbSysRecord{};        // PCBOARD.SYS record as read
    std::array<uint8_t, 400> pcbUserRecord{};       // the caller's record in the PCBoard user file

    // What USERS.SYS keeps for its write-back.
    int16_t usersSysVersion = 0;                    // USERS.SYS version word
    int32_t usersSysLong154 = 0;                    // USERS.SYS bytes 154 to 157, written back
    int32_t usersSysLong228 = 0;                    // USERS.SYS bytes 228 to 231
    int32_t usersSysLong232 = 0;                    // USERS.SYS bytes 232 to 235
    int16_t usersSysByte236 = 0;                    // USERS.SYS byte 236 as a number 0 to 255
    std::array<uint8_t, 258> usersSysRecord{};      // USERS.SYS record, older layout
    std::array<uint8_t, 285> usersSysRecord15{};    // USERS.SYS record, layout of version 1500 and later
};

}  // namespace vantry
