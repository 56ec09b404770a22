/*
 * Turns the front's counters and the figures handed in by the caller into one page of Prometheus
 * text. Refusals and closes are counted in arrays of atomics, indexed by the number of the error
 * code or close reason, and Render walks those arrays and turns each index back into a label
 * through the two name functions. Rooms, deliveries and histories come from the summed shard
 * statistics, thread loads from the caller, memory and thread count from /proc at the moment of
 * rendering. The counters use relaxed atomics without a lock, so a page is not one consistent
 * snapshot: a message handled while it is being built may show in one figure and not in another.
 */
#include "server/front/front_metrics.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace wabah::server {
namespace {

using net::ErrorCode;

// The codes that get a line of their own in the refusals metric. A code left out, as None is,
// still counts but shows up under "Other". Each entry must stand here once and have a slot to
// itself in FrontMetrics::Slot, because Render subtracts the sum of these from the sum of all
// slots: a slot read twice would be subtracted twice and could wrap the unsigned result.
constexpr ErrorCode kNamedCodes[] = {
    ErrorCode::ProtocolVersionMismatch,
    ErrorCode::MalformedMessage,
    ErrorCode::UnknownMessageKind,
    ErrorCode::FrameTooLarge,
    ErrorCode::TextTooLong,
    ErrorCode::RateLimited,
    ErrorCode::InvalidArgument,
    ErrorCode::NotConnected,
    ErrorCode::NotInRoom,
    ErrorCode::AlreadyInRoom,
    ErrorCode::NotMaster,
    ErrorCode::RoomNameTaken,
    ErrorCode::RoomNotFound,
    ErrorCode::RoomFull,
    ErrorCode::RoomClosed,
    ErrorCode::NoRandomRoom,
    ErrorCode::NoSeatToRejoin,
    ErrorCode::SeatIsInactive,
    ErrorCode::TooManyRooms,
    ErrorCode::RetainedLogFull,
    ErrorCode::SendQueueFull,
    ErrorCode::ServerShuttingDown,
    ErrorCode::TableHistoryIncomplete,
    ErrorCode::TextNotUtf8,
    ErrorCode::TtlOutOfRange,
    ErrorCode::RoomQuotaReached,
    ErrorCode::ActorLimitReached,
    ErrorCode::ServerMemoryFull,
    ErrorCode::HelloTimeout,
    ErrorCode::RoomOnAnotherServer,
};

// The first two fields of statm are the total and the resident size, both in pages, so the first
// is read only to get past it. With 4096-byte pages, 2500 resident pages give 10240000 bytes. If
// the file can't be read or parsed the figure is 0.
uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t sizePages = 0, residentPages = 0;
  if (!(statm >> sizePages >> residentPages)) return 0;
  return residentPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Linux keeps one directory entry per thread under /proc/self/task, named by its id; the names
// that start with a dot are the directory itself and its parent. Returns 0 when the directory
// can't be opened.
uint64_t ThreadCount() {
  uint64_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') ++count;
    }
    // Without this every rendering of the metrics would leave a file descriptor open.
    closedir(tasks);
  }
  return count;
}

// Writes one unlabelled metric: its HELP line, its TYPE line and the sample, such as "wabah_rooms
// 3". Nothing is escaped, so `help` must hold no line break or backslash. Metrics with labels
// can't go through here, as their HELP and TYPE lines may appear only once for all their samples.
void Metric(std::string& out, std::string_view name, std::string_view type, std::string_view help,
            uint64_t value) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
  out.append(name).append(" ").append(std::to_string(value)).append("\n");
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points at a code
// added without a name. Values outside the enumeration fall through to "Other". The views refer to
// string literals and stay valid for good.
std::string_view ErrorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::None:
      return "None";
    case ErrorCode::ProtocolVersionMismatch:
      return "ProtocolVersionMismatch";
    case ErrorCode::MalformedMessage:
      return "MalformedMessage";
    case ErrorCode::UnknownMessageKind:
      return "UnknownMessageKind";
    case ErrorCode::FrameTooLarge:
      return "FrameTooLarge";
    case ErrorCode::TextTooLong:
      return "TextTooLong";
    case ErrorCode::RateLimited:
      return "RateLimited";
    case ErrorCode::InvalidArgument:
      return "InvalidArgument";
    case ErrorCode::NotConnected:
      return "NotConnected";
    case ErrorCode::NotInRoom:
      return "NotInRoom";
    case ErrorCode::AlreadyInRoom:
      return "AlreadyInRoom";
    case ErrorCode::NotMaster:
      return "NotMaster";
    case ErrorCode::RoomNameTaken:
      return "RoomNameTaken";
    case ErrorCode::RoomNotFound:
      return "RoomNotFound";
    case ErrorCode::RoomFull:
      return "RoomFull";
    case ErrorCode::RoomClosed:
      return "RoomClosed";
    case ErrorCode::NoRandomRoom:
      return "NoRandomRoom";
    case ErrorCode::NoSeatToRejoin:
      return "NoSeatToRejoin";
    case ErrorCode::SeatIsInactive:
      return "SeatIsInactive";
    case ErrorCode::TooManyRooms:
      return "TooManyRooms";
    case ErrorCode::RetainedLogFull:
      return "RetainedLogFull";
    case ErrorCode::SendQueueFull:
      return "SendQueueFull";
    case ErrorCode::ServerShuttingDown:
      return "ServerShuttingDown";
    case ErrorCode::TableHistoryIncomplete:
      return "TableHistoryIncomplete";
    case ErrorCode::TextNotUtf8:
      return "TextNotUtf8";
    case ErrorCode::TtlOutOfRange:
      return "TtlOutOfRange";
    case ErrorCode::RoomQuotaReached:
      return "RoomQuotaReached";
    case ErrorCode::ActorLimitReached:
      return "ActorLimitReached";
    case ErrorCode::ServerMemoryFull:
      return "ServerMemoryFull";
    case ErrorCode::HelloTimeout:
      return "HelloTimeout";
    case ErrorCode::RoomOnAnotherServer:
      return "RoomOnAnotherServer";
  }
  return "Other";
}

// Count is the number of reasons and not a reason, so it shares the label of Other. As above, the
// missing default lets the compiler report a forgotten enumerator.
std::string_view CloseReasonName(CloseReason reason) {
  switch (reason) {
    case CloseReason::PeerClosed:
      return "PeerClosed";
    case CloseReason::ProtocolError:
      return "ProtocolError";
    case CloseReason::FrameOverReadLimit:
      return "FrameOverReadLimit";
    case CloseReason::HandshakeFailed:
      return "HandshakeFailed";
    case CloseReason::HeartbeatMissed:
      return "HeartbeatMissed";
    case CloseReason::SlowReader:
      return "SlowReader";
    case CloseReason::ClosedByService:
      return "ClosedByService";
    case CloseReason::TooManyConnections:
      return "TooManyConnections";
    case CloseReason::HttpHeaderTooLarge:
      return "HttpHeaderTooLarge";
    case CloseReason::HttpBodyTooLarge:
      return "HttpBodyTooLarge";
    case CloseReason::HttpTimeout:
      return "HttpTimeout";
    case CloseReason::HttpBadRequest:
      return "HttpBadRequest";
    case CloseReason::Other:
    case CloseReason::Count:
      break;
  }
  return "Other";
}

// Keeps any code inside the array: with 64 slots, code 12 goes to slot 12, while 63 and 70 both go
// to slot 63.
size_t FrontMetrics::Slot(ErrorCode code) {
  const auto value = static_cast<size_t>(code);
  return value < kCodeSlots ? value : kCodeSlots - 1;
}

// Relaxed order is enough because the count guards no other data; the addition itself is still
// atomic, so no refusal is lost between threads.
void FrontMetrics::CountRefusal(ErrorCode code) {
  refusals_[Slot(code)].fetch_add(1, std::memory_order_relaxed);
}

// For a code in the last slot this is the count of all codes that share it.
uint64_t FrontMetrics::Refusals(ErrorCode code) const {
  return refusals_[Slot(code)].load(std::memory_order_relaxed);
}

std::string FrontMetrics::Render(const CoreStats& cores, const KeptBytes& kept,
                                 std::span<const LoopLoad> loops) const {
  std::string out;
  out.reserve(4096);
  // Read once, so that the test and the cast below see the same value. A negative count is shown
  // as 0; cast to unsigned, -1 would read 18446744073709551615.
  const int64_t connections = Connections();
  Metric(out, "wabah_connections", "gauge", "Open room-service connections.",
         connections > 0 ? static_cast<uint64_t>(connections) : 0);
  Metric(out, "wabah_rooms", "gauge", "Rooms over all shards.", cores.rooms);
  Metric(out, "wabah_actions_received_total", "counter", "Actions received from peers.",
         cores.actionsReceived);
  Metric(out, "wabah_deliveries_total", "counter", "Room-stream messages handed to recipients.",
         cores.deliveries);
  Metric(out, "wabah_table_history_bytes", "gauge", "Bytes held by the rooms' table histories.",
         cores.tableHistoryBytes);
  Metric(out, "wabah_table_history_items", "gauge", "Table changes kept by the rooms' table histories.",
         cores.tableHistoryItems);
  Metric(out, "wabah_rooms_with_trimmed_history", "gauge",
         "Rooms whose table history let its oldest items go (no fresh joiner can rebuild their table).",
         cores.roomsWithTrimmedHistory);
  Metric(out, "wabah_tables_differ_total", "counter", "Reports of peers whose tables differ from the others'.",
         cores.tablesDiffer);
  Metric(out, "wabah_retained_log_bytes", "gauge", "Bytes held by the rooms' retained logs.", cores.retainedLogBytes);
  Metric(out, "wabah_kept_bytes", "gauge",
         "Bytes of retained logs and table histories of every room, counted against the server's budget.",
         kept.Held());
  Metric(out, "wabah_kept_bytes_budget", "gauge", "The server's budget for retained logs and table histories.",
         kept.Budget());
  Metric(out, "wabah_replays_in_progress", "gauge", "Joiners whose replay is still going out in pieces.",
         cores.replaying);

  out.append("# HELP wabah_connections_closed_total Room-service and HTTP connections that ended, by reason.\n");
  out.append("# TYPE wabah_connections_closed_total counter\n");
  // The index is the reason's numeric value. The array ends before Count, so "Other" is written
  // once; a reason without a name in CloseReasonName would write it again, and Prometheus takes no
  // duplicate series.
  for (size_t i = 0; i < closes_.size(); ++i) {
    out.append("wabah_connections_closed_total{reason=\"")
        .append(CloseReasonName(static_cast<CloseReason>(i)))
        .append("\"} ")
        .append(std::to_string(closes_[i].load(std::memory_order_relaxed)))
        .append("\n");
  }

  out.append("# HELP wabah_refusals_total Messages or connections the service refused, by reason.\n");
  out.append("# TYPE wabah_refusals_total counter\n");
  uint64_t named = 0;
  for (const ErrorCode code : kNamedCodes) {
    const uint64_t count = Refusals(code);
    named += count;
    out.append("wabah_refusals_total{reason=\"").append(ErrorCodeName(code)).append("\"} ");
    out.append(std::to_string(count)).append("\n");
  }
  // Summed after the named codes were read. Counters only grow, so a refusal that arrives between
  // the two loops raises `all` and lands in "Other" for this page; the other order could make the
  // difference negative. With 10 refusals in all and 7 under names, "Other" is 3.
  uint64_t all = 0;
  for (const auto& slot : refusals_) all += slot.load(std::memory_order_relaxed);
  out.append("wabah_refusals_total{reason=\"Other\"} ").append(std::to_string(all - named)).append("\n");

  out.append("# HELP wabah_thread_connections Connections living on each event-loop thread.\n");
  out.append("# TYPE wabah_thread_connections gauge\n");
  for (size_t i = 0; i < loops.size(); ++i) {
    out.append("wabah_thread_connections{thread=\"").append(std::to_string(i)).append("\"} ");
    out.append(std::to_string(loops[i].connections)).append("\n");
  }
  out.append("# HELP wabah_thread_busy_ratio Share of the last second each event-loop thread spent working.\n");
  out.append("# TYPE wabah_thread_busy_ratio gauge\n");
  for (size_t i = 0; i < loops.size(); ++i) {
    // Three decimals and a terminator fit easily for a share between 0 and 1: 0.25 becomes
    // "0.250". snprintf cuts off what would not fit.
    char busy[16];
    std::snprintf(busy, sizeof(busy), "%.3f", loops[i].busy);
    out.append("wabah_thread_busy_ratio{thread=\"").append(std::to_string(i)).append("\"} ");
    out.append(busy).append("\n");
  }

  Metric(out, "process_resident_memory_bytes", "gauge", "Resident memory of the server process.",
         ResidentBytes());
  Metric(out, "wabah_threads", "gauge", "Threads of the server process.", ThreadCount());
  return out;
}

}  // namespace wabah::server
