#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wabah::load {

// host and port of a ws:// or http:// address, taken only when the host is this machine.
struct LoopbackAddress {
  std::string host;  // without brackets
  std::string port;
  std::string path;
};

// Reads what the load generator reports about the server under load: its resident memory
// from /metrics over plain HTTP and, given its process id, its CPU time from /proc.
class ServerProbe {
 public:
  // Accepts ws://HOST[:PORT][/PATH] or http://…; empty when the address is malformed or its host
  // is not a loopback one (localhost, 127.0.0.0/8, ::1).
  static std::optional<LoopbackAddress> ParseLoopback(const std::string& url);

  ServerProbe(LoopbackAddress metrics, pid_t serverPid);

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
  pid_t serverPid_;
};

}  // namespace wabah::load
