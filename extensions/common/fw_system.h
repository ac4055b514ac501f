// What the plug-ins need of the operating system and Windows does otherwise than POSIX, in one
// place, since a plug-in has no platform layer of the program's: UDP sockets (Winsock wants
// WSAStartup and closesocket, has error codes of its own and no MSG_NOSIGNAL), the process id,
// the settings folder, and giving a finished file its name only while no file has that name.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fwsys {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket NoSocket = INVALID_SOCKET;

inline std::string ErrorText(unsigned long code) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    text.erase(text.find_last_not_of("\r\n.") + 1); // npos + 1: nothing but those
    return text.empty() ? "error " + std::to_string(code) : text;
}
#else
using Socket = int;
constexpr Socket NoSocket = -1;
#endif

// Why the last socket call failed, and whether the socket is of no more use (its interface
// went): then the next try makes a new one.
struct SocketError {
    std::string text;
    bool lost = false;
};

// A UDP socket that may send to broadcast addresses, never blocks a send and is not handed to
// child processes; NoSocket when none can be had (LastSocketError says why). Each one that
// opens is closed with CloseSocket.
inline Socket OpenUdp() {
#ifdef _WIN32
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return NoSocket;
    Socket s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    u_long on = 1;
    if (s == NoSocket || ioctlsocket(s, FIONBIO, &on) != 0) {
        const int error = WSAGetLastError();
        if (s != NoSocket) closesocket(s);
        WSACleanup();
        WSASetLastError(error);
        return NoSocket;
    }
    const BOOL broadcast = TRUE;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&broadcast), sizeof broadcast);
#else
    Socket s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s == NoSocket) return s;
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
#endif
    return s;
}

inline void CloseSocket(Socket s) {
#ifdef _WIN32
    closesocket(s);
    WSACleanup();
#else
    ::close(s);
#endif
}

inline SocketError LastSocketError() {
#ifdef _WIN32
    const int code = WSAGetLastError();
    return {ErrorText(static_cast<unsigned long>(code)), code == WSAENETDOWN || code == WSAENOTSOCK};
#else
    const int code = errno;
    return {std::strerror(code), code == ENODEV || code == EBADF || code == ENOTSOCK};
#endif
}

// One datagram; false when it could not go (LastSocketError says why). No signal for a socket
// that lost its peer.
inline bool SendTo(Socket s, const void* data, size_t size, const sockaddr_in& to) {
#ifdef _WIN32
    return sendto(s, static_cast<const char*>(data), static_cast<int>(size), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) >= 0;
#else
    return ::sendto(s, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0;
#endif
}

inline unsigned long ProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// The folder for the user's files of a plug-in: $FLAREWAVE_CONFIG_DIR, else
// $XDG_CONFIG_HOME/Flarewave or ~/.config/Flarewave, beside the program's settings (Windows,
// whose settings are in the registry: %APPDATA%\Flarewave); empty when there is none.
inline std::string SettingsFolder() {
    const char* value = std::getenv("FLAREWAVE_CONFIG_DIR");
    if (value && *value) return value;
#ifdef _WIN32
    value = std::getenv("APPDATA");
    if (value && *value) return std::string(value) + "\\Flarewave";
#else
    value = std::getenv("XDG_CONFIG_HOME");
    if (value && value[0] == '/') return std::string(value) + "/Flarewave";
    value = std::getenv("HOME");
    if (value && *value) return std::string(value) + "/.config/Flarewave";
#endif
    return {};
}

// Gives the finished file at temporary the name file. Unless told to replace a file of that
// name, it does so only while there is none: else Exists, and nothing changed. The caller
// removes temporary afterwards.
enum class Published { Done, Exists, Failed };
enum class Naming { OnlyNew, Replace };

inline Published PublishFile(const std::filesystem::path& temporary, const std::filesystem::path& file,
                             std::string& why, Naming naming = Naming::OnlyNew) {
#ifdef _WIN32
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (naming == Naming::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(temporary.c_str(), file.c_str(), flags)) return Published::Done;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return Published::Exists;
    why = ErrorText(code);
#else
    const int done = naming == Naming::Replace ? std::rename(temporary.c_str(), file.c_str())
                                                : ::link(temporary.c_str(), file.c_str());
    if (done == 0) return Published::Done;
    if (errno == EEXIST) return Published::Exists;
    why = std::strerror(errno);
#endif
    return Published::Failed;
}

} // namespace fwsys
