#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wabah::net {
class TlsClientContext;
}  // namespace wabah::net

namespace wabah::load {

// host and port of a ws://, wss://, http:// or https:// address, taken only when the host is
// this machine.
struct LoopbackAddress {
  std::string host;  // without brackets
  std::string port;
  std::string path;
  bool tls = false;  // wss:// or https://
};

// Reads what the load generator reports about the server under load: its resident memory
// from /metrics over HTTP or HTTPS and, given its process id, its CPU time from /proc.
class ServerProbe {
 public:
  // Accepts ws://HOST[:PORT][/PATH], wss://…, http://… or https://…; empty when the address is
  // malformed or its host is not a loopback one (localhost, 127.0.0.0/8, ::1).
  static std::optional<LoopbackAddress> ParseLoopback(const std::string& url);

  // `tls` verifies the server of an https:// metrics address; it is needed for one.
  ServerProbe(LoopbackAddress metrics, std::shared_ptr<const net::TlsClientContext> tls, pid_t serverPid);

  // process_resident_memory_bytes from the metrics page; empty when it cannot be read.
  std::optional<uint64_t> ResidentBytes() const { return Sample("process_resident_memory_bytes"); }
  // Any sample of the metrics page, by its name (labels included).
  std::optional<uint64_t> Sample(std::string_view name) const;
  // User plus system time of the server process, in clock ticks; empty without a process id.
  std::optional<uint64_t> CpuTicks() const;
  static long TicksPerSecond();

 private:
  std::optional<std::string> Get() const;

  LoopbackAddress metrics_;
  std::shared_ptr<const net::TlsClientContext> tls_;
  pid_t serverPid_;
};

}  // namespace wabah::load
