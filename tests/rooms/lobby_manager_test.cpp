// The lobby: connecting, the entries and their tables, the nickname rule, creating and joining
// with their failures, and leaving the waiting room.

#include "rooms/lobby_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "menu_room_fixture.h"

namespace wabah::roomtest {
namespace {

using rooms::LobbyManager;

// Each lookup takes the current setting as its second argument and returns it when the option has
// no entry. Option 4 shows that the two are looked up apart: the size becomes 6 while the
// difficulty is still "medium". Options 5, 9 and -1 lie outside the entries and give back 4 and
// "medium".
TEST(LobbyManagerTest, DropdownEntriesGiveTheirSizeAndDifficultyAndOthersChangeNothing) {
  struct Case {
    int option;
    int size;
    std::string difficulty;
  };
  // Starting from size 4 and "medium", so that "no change" shows.
  const std::vector<Case> cases{
      {0, 3, "easy"},   {1, 3, "easy"},   {2, 4, "medium"}, {3, 5, "hard"},
      {4, 6, "medium"}, {5, 4, "medium"}, {9, 4, "medium"}, {-1, 4, "medium"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LobbyManager::RoomSizeForOption(c.option, 4), c.size) << c.option;
    EXPECT_EQ(LobbyManager::DifficultyForOption(c.option, "medium"), c.difficulty) << c.option;
  }
}

// Adds nothing to MenuRoomTest except a suite name for the tests below.
class LobbyManagerRoomTest : public MenuRoomTest {};

TEST_F(LobbyManagerRoomTest, ConnectingShowsTheMainPanelWithSizeThreeAndEasyWhateverTheDropdownsSay) {
  Peer& ana = harness.AddOfflinePeer("Ana");
  EXPECT_TRUE(IsShown(ana, "ConnectingScreen"));
  EXPECT_FALSE(IsShown(ana, "MainPanel"));
  // The dropdowns are set while the connection is still pending. Option 4 makes the size 6, which
  // proves that the later 3 comes from connecting and not from an untouched default.
  Lobby(ana).roomSizeDD->SetValue(4);
  Lobby(ana).difficultyDD->SetValue(3);
  ASSERT_EQ(Lobby(ana).roomSize, 6);

  harness.Settle();
  EXPECT_TRUE(ana.Room().IsConnected());
  EXPECT_FALSE(IsShown(ana, "ConnectingScreen"));
  EXPECT_TRUE(IsShown(ana, "MainPanel"));
  EXPECT_TRUE(ana.Room().AutomaticallySyncScene());
  EXPECT_EQ(Lobby(ana).roomSize, 3);
  EXPECT_EQ(Lobby(ana).roomDifficulty, "easy");
  EXPECT_EQ(LogLinesWith(ana, "connected to"), Lines{"You are connected to Kestrel on local server"});
}

TEST_F(LobbyManagerRoomTest, ANicknameIsWhatWasTypedAsPlainTextOrElsePlayerAndANumberBelowAHundred) {
  // One digit, or two without a leading zero, so 0 to 99.
  const std::regex generated("Player ([0-9]|[1-9][0-9])");
  struct Case {
    std::string typed;
    std::string expected;  // empty: a generated one
  };
  // Outer blanks are trimmed, while the tab and the newline inside the name each become one space,
  // hence two spaces in the fourth result. The last case loses its leading three-byte character
  // entirely.
  const std::vector<Case> cases{
      {"", ""},
      {"   ", ""},
      {"Sari", "Sari"},
      {" Sari\t\nAyu ", "Sari  Ayu"},
      {"\xE2\x80\xAE"
       "Sari",
       "Sari"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Every case gets its own peer and room because the earlier peers stay in theirs, and a room
    // name in use makes creation fail. n is raised only in the second use, so P0 goes with Room0.
    Peer& peer = AddPlayer("P" + std::to_string(n));
    CreateRoom(peer, c.typed, "Room" + std::to_string(n++));
    ASSERT_TRUE(peer.Room().InRoom());
    const std::string nickname = peer.Room().Nickname();
    if (c.expected.empty()) {
      EXPECT_TRUE(std::regex_match(nickname, generated)) << "'" << nickname << "'";
    } else {
      EXPECT_EQ(nickname, c.expected);
    }
    EXPECT_EQ(Listing(peer), Lines{"0. " + nickname});
    EXPECT_EQ(Controller(peer).playerName, nickname);
  }
}

TEST_F(LobbyManagerRoomTest, TheFieldsKeepNicknamesAndRoomNamesShort) {
  Peer& ana = AddPlayer("Ana");
  Press(ana, "OpenCreateRoomPanelButton");
  // The fields cut by characters, 40 to 20 for the nickname and 50 to 30 for the room name, before
  // the lobby stores them.
  Type(ana, "CreatePlayerNameInput", std::string(40, 'a'));
  Type(ana, "RoomNameInput", std::string(50, 'r'));
  EXPECT_EQ(Lobby(ana).playerName, std::string(20, 'a'));
  EXPECT_EQ(Lobby(ana).roomName, std::string(30, 'r'));
  // Twenty characters of three bytes each pass the field but not the room service's 32 bytes.
  std::string euros;
  for (int i = 0; i < 20; ++i) euros += "\xE2\x82\xAC";
  Type(ana, "CreatePlayerNameInput", euros);
  Press(ana, "CreateRoomButton");
  harness.Settle();
  ASSERT_TRUE(ana.Room().InRoom());
  // Twenty characters are 60 bytes. Ten of them take 30 bytes and an eleventh would make 33, so
  // the cut falls at 30 and no character is split.
  EXPECT_EQ(ana.Room().Nickname(), euros.substr(0, 30));
  EXPECT_EQ(ana.Room().RoomName(), std::string(30, 'r'));
}

TEST_F(LobbyManagerRoomTest, CreatingARoomGivesItsOptionsAndRemembersItsNameForARejoin) {
  Peer& ana = AddPlayer("Ana");
  // The two numbers are dropdown options, not values: option 2 means four players in the first and
  // "medium" in the second.
  CreateRoom(ana, "Ana", "Kamar", 2, 2);
  ASSERT_TRUE(ana.Room().InRoom());
  EXPECT_EQ(ana.Room().MaxPlayers(), 4);
  EXPECT_EQ(ana.Room().Properties(), (net::RoomProperties{{"difficulty", "medium"}}));
  EXPECT_TRUE(ana.Room().IsRoomOpen());
  EXPECT_TRUE(ana.Room().IsRoomVisible());
  EXPECT_EQ(rooms::ReconnectAndRejoin::reconnectAndRejoin(ana.App())->roomNameTemp, "Kamar");
  EXPECT_EQ(LogLinesWith(ana, "Creating room"),
            Lines{"Creating room Kamar for 4 person(s), awaiting other players."});
}

TEST_F(LobbyManagerRoomTest, AFailedJoinByNameSaysWhichNameWasTried) {
  struct Case {
    std::string typed;
    std::string tried;
  };
  // An empty field is not refused at once. The hint text takes the place of the name, is tried as
  // a room and fails like any unknown name.
  for (const Case& c : {Case{"Nowhere", "Nowhere"}, Case{"", "please fill the room"}}) {
    Peer& budi = AddPlayer("Budi" + c.tried);
    JoinRoom(budi, "Budi", c.typed);
    EXPECT_FALSE(budi.Room().InRoom());
    EXPECT_FALSE(IsShown(budi, "JoiningRoomScreen"));
    EXPECT_EQ(TextOf(budi, "FeedbackText"), "Unable to join " + c.tried);
    // The name is remembered when the join is requested, so it stays even though the join failed.
    EXPECT_EQ(rooms::ReconnectAndRejoin::reconnectAndRejoin(budi.App())->roomNameTemp, c.tried);
    // The request, then the failure and the service's reason.
    const Lines& log = budi.LogLines();
    auto joining = std::find(log.begin(), log.end(), "Joining " + c.tried + " room. Please wait...");
    // Guards the two reads below. If the request line is missing, joining equals end and the
    // distance is 0, so the test stops before it dereferences past the log.
    ASSERT_GE(std::distance(joining, log.end()), 3) << "no failure logged after the request";
    EXPECT_EQ(*(joining + 1), "Unable to join.");
    EXPECT_NE(*(joining + 2), "");
  }
}

TEST_F(LobbyManagerRoomTest, AFailedCreationSaysWhyAndLeavesTheCreateRoomPanelForAnotherTry) {
  Peer& ana = AddPlayer("Ana");
  // Ana stays in R, which is what makes Budi's creation under the same name fail.
  CreateRoom(ana, "Ana", "R");
  Peer& budi = AddPlayer("Budi");
  CreateRoom(budi, "Budi", "R");
  EXPECT_FALSE(budi.Room().InRoom());
  EXPECT_FALSE(IsShown(budi, "CreatingRoomScreen"));
  EXPECT_TRUE(IsShown(budi, "CreateRoomPanel"));
  EXPECT_EQ(TextOf(budi, "FeedbackText"), "Nama ruang R sudah dipakai. Pilih nama lain.");

  // Only the room name is typed again; the panel is still open from the failed try.
  Type(budi, "RoomNameInput", "S");
  Press(budi, "CreateRoomButton");
  harness.Settle();
  EXPECT_TRUE(budi.Room().InRoom());
  EXPECT_EQ(budi.Room().RoomName(), "S");
  EXPECT_TRUE(IsShown(budi, "RoomPanel"));
  EXPECT_EQ(TextOf(budi, "FeedbackText"), "") << "the success clears the failure's message";
}

TEST_F(LobbyManagerRoomTest, ACreateControlPressedTwiceMakesOneRoomAndSaysNothingAgainstIt) {
  Peer& ana = AddPlayer("Ana");
  Press(ana, "OpenCreateRoomPanelButton");
  Type(ana, "RoomNameInput", "R");
  Press(ana, "CreateRoomButton");
  // Pressed before Settle, while the first request is still unanswered. A second request would
  // show as another "Creating room" line or as a failure message in the feedback text.
  Press(ana, "CreateRoomButton");
  harness.Settle();
  EXPECT_TRUE(ana.Room().InRoom());
  EXPECT_EQ(ana.Room().RoomName(), "R");
  EXPECT_TRUE(IsShown(ana, "RoomPanel"));
  EXPECT_EQ(TextOf(ana, "FeedbackText"), "");
  EXPECT_EQ(LogLinesWith(ana, "Creating room").size(), 1u);
}

TEST_F(LobbyManagerRoomTest, ARandomJoinFindsAnOpenRoomOrSaysThereIsNoneAndTheSeatKeepsTheConfirmedName) {
  Peer& budi = AddPlayer("Budi");
  // No room exists yet, so this first attempt has to fail and leave its message for the later
  // success to clear.
  Press(budi, "RandomJoinButton");
  harness.Settle();
  EXPECT_FALSE(budi.Room().InRoom());
  EXPECT_EQ(TextOf(budi, "FeedbackText"), "Belum ada ruang terbuka. Buat ruang baru atau coba lagi.");
  EXPECT_EQ(LogLinesWith(budi, "Finding match..."), Lines{"Finding match..."});

  Peer& ana = AddPlayer("Ana");
  CreateRoom(ana, "Ana", "R");
  // Plants an old name, so that the last check can tell a real update from a value that was left
  // alone.
  rooms::ReconnectAndRejoin::reconnectAndRejoin(budi.App())->roomNameTemp = "Earlier";
  Type(budi, "RandomPlayerNameInput", "Budi");
  Press(budi, "RandomJoinButton");
  harness.Settle();
  EXPECT_TRUE(budi.Room().InRoom());
  EXPECT_EQ(Listing(budi), (Lines{"0. Ana", "1. Budi"}));
  EXPECT_EQ(TextOf(budi, "FeedbackText"), "") << "the success clears the failure's message";
  // A rejoin must name the room Budi is in, not one it typed before.
  EXPECT_EQ(rooms::ReconnectAndRejoin::reconnectAndRejoin(budi.App())->roomNameTemp, "R");
}

TEST_F(LobbyManagerRoomTest, LeavingTheWaitingRoomClearsTheEntriesAndTheFields) {
  auto peers = WaitingRoom({"Ana"});
  Peer& budi = AddPlayer("Budi");
  // Both dropdowns are moved off their first entries, to size 5 and "medium", and the panel is
  // closed again. Without this the reset after leaving could not be seen, since 3 and "easy" are
  // also what connecting sets.
  Press(budi, "OpenCreateRoomPanelButton");
  Choose(budi, "RoomSizeDropdown", 3);
  Choose(budi, "DifficultyDropdown", 2);
  Press(budi, "CreateRoomBackButton");
  JoinRoom(budi, "Budi", "R");
  ASSERT_TRUE(budi.Room().InRoom());

  Press(budi, "LeaveRoomButton");
  harness.Settle();
  LobbyManager& lobby = Lobby(budi);
  EXPECT_EQ(lobby.playerName, "");
  EXPECT_EQ(lobby.roomName, "");
  EXPECT_EQ(lobby.specificRoomName, "");
  EXPECT_EQ(lobby.roomSize, 3);
  EXPECT_EQ(lobby.roomDifficulty, "easy");
  // Clearing the stored names is not enough: the input fields of all three ways into a room must
  // be emptied too.
  for (auto* field : {lobby.playerNameIF, lobby.roomNameIF, lobby.playerFromJoinPlayerNameInputField,
                      lobby.playerFromJoinRoomNameInputField, lobby.playerRandomNameIF}) {
    EXPECT_EQ(field->GetText(), "");
  }
  EXPECT_EQ(lobby.roomSizeDD->Value(), 0);
  EXPECT_EQ(lobby.difficultyDD->Value(), 0);
  EXPECT_FALSE(Controller(budi).isRoomMaster);
  EXPECT_TRUE(IsShown(budi, "MainPanel"));
  // The peer who stayed must also lose Budi's entry.
  EXPECT_EQ(Listing(*peers[0]), Lines{"0. Ana"});
}

}  // namespace
}  // namespace wabah::roomtest
