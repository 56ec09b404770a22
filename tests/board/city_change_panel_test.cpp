// The city panel and the city records across several peers: cube actions with their bounds,
// effects and texts, the local cube changes, opening the panel by a tap through the board tap
// gate, the hover summary, and actions naming a city that is not on the board.

#include "board/city_change_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "board/city_attribute.h"
#include "harness/room_harness.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/image.h"
#include "platform/tap_shape.h"
#include "platform/text.h"
#include "platform/world_text.h"
#include "players/player_all.h"
#include "scenes/scene_view_ids.h"

namespace wabah::board {
namespace {

using harness::Peer;
using Lines = std::vector<std::string>;
using platform::SceneObject;
using platform::Vector3;

// Builds the same small board in the app of each simulated peer, drives it with pointer input,
// panel calls or room actions, then compares the state each peer ends up with. BuildBoard wires
// the scene by hand, and the fixture's harness loads it for each peer, so peers share no objects
// and agree only through the actions they exchange. Network tests follow one order: Room joins the
// peers and clears their records, Send or a panel button issues an action, Settle lets it arrive,
// and View takes a snapshot to compare. The ColourCase table lets one test body run over the four
// colours through member pointers.
constexpr int kBoardScene = 1;
constexpr int kStartingSupply = 24;
// Taken from a default catalogue rather than spelled out, so the sound checks follow the clip name
// if the catalogue changes.
const std::string kStackCube = audio::SoundCatalog{}.stackCube;

// A city's place in kCities becomes its id, because BuildBoard appends to allCity in this order:
// Alpha is 0, Bravo 1, Charlie 2. The colour must be spelled exactly as ColorIndexOf expects, or
// the city gets no pictures of its own.
struct CityPlan {
  const char* name;
  const char* colour;
  Vector3 position;
};
// Far enough apart that each tap shape covers one city only.
constexpr std::array<CityPlan, 3> kCities{{{"Alpha", "Red", {-4, 0, 0}},
                                           {"Bravo", "Yellow", {4, 0, 0}},
                                           {"Charlie", "Blue", {0, 4, 0}}}};

// The new object joins the parent's own scene. With shown set to false it starts hidden, so a test
// that later finds it active knows the code under test showed it.
SceneObject& Child(SceneObject& parent, const std::string& name, bool shown = true) {
  SceneObject& object = parent.GetScene().CreateObject(name, &parent);
  object.SetActive(shown);
  return object;
}

platform::Text& TextChild(SceneObject& parent, const std::string& name) {
  return Child(parent, name).AddComponent<platform::Text>();
}

platform::WorldText& LabelChild(SceneObject& parent, const std::string& name, bool shown = true) {
  return Child(parent, name, shown).AddComponent<platform::WorldText>();
}

// The panel and both side panels must exist before this runs, since the city keeps their
// addresses. Cube markers start hidden while the count labels inside them start shown, so
// switching the marker is enough to show or hide both. Labels start with no text, which is why an
// untouched city reads "" and not "0" in the tests.
CityAttribute& BuildCity(platform::Scene& scene, const CityPlan& plan, CityChangePanel& panel, SceneObject& region,
                         SceneObject& lane) {
  SceneObject& object = scene.CreateObject(plan.name);
  object.SetPosition(plan.position);
  object.AddComponent<platform::TapShape>(1.0f);
  auto& city = object.AddComponent<CityAttribute>();
  city.cityColor = plan.colour;
  city.ccp = &panel;
  city.regionChangePanel = &region;
  city.laneChangePanel = &lane;
  city.cityNameWow = &LabelChild(object, "NameLabel");
  city.layarMuncul = &Child(object, "Highlight", false);
  city.hospitalGO = &Child(object, "Hospital", false);
  city.glow = &Child(object, "Glow", false);
  city.yellowCubeGO = &Child(object, "YellowCube", false);
  city.blackCubeGO = &Child(object, "BlackCube", false);
  city.blueCubeGO = &Child(object, "BlueCube", false);
  city.redCubeGO = &Child(object, "RedCube", false);
  city.yellowQty = &LabelChild(*city.yellowCubeGO, "Count");
  city.blackQty = &LabelChild(*city.blackCubeGO, "Count");
  city.blueQty = &LabelChild(*city.blueCubeGO, "Count");
  city.redQty = &LabelChild(*city.redCubeGO, "Count");
  city.hoverName = &Child(object, "Hover", false);
  // The four entries start shown inside a hidden group. The hover test relies on this: an entry
  // found inactive there was switched off by the hover code, not by the setup.
  city.hoverYellowGO = &Child(*city.hoverName, "Yellow");
  city.hoverBlueGO = &Child(*city.hoverName, "Blue");
  city.hoverBlackGO = &Child(*city.hoverName, "Black");
  city.hoverRedGO = &Child(*city.hoverName, "Red");
  city.hoverYellow = &LabelChild(*city.hoverYellowGO, "Count");
  city.hoverBlue = &LabelChild(*city.hoverBlueGO, "Count");
  city.hoverBlack = &LabelChild(*city.hoverBlackGO, "Count");
  city.hoverRed = &LabelChild(*city.hoverRedGO, "Count");
  // Seven flags to match the seven pawn images BuildBoard adds to the panel, with equal indexes:
  // flag 3 shows image 3. The vector needs its full size here because tests write to it by index.
  city.playerAvailableBool.assign(7, false);
  return city;
}

// A board of three cities with the city panel, the roster's supplies, the sound manager, the
// gesture detector and the camera, wired as the game scene wires them.
void BuildBoard(platform::App& app) {
  // Tap and hover points are computed with WorldToScreen, so the window size and the camera set up
  // here decide where the pointer lands.
  app.GetWindow().SetActualSize(800, 600);
  platform::Scene& scene = app.GetScene();
  auto& camera = scene.CreateObject("Main Camera").AddComponent<platform::Camera>();
  camera.SetPosition({0, 0, -10});
  // Differs from the size of 5 that opening a city sets, so the tests can tell a camera that
  // zoomed from one that was left alone.
  camera.SetOrthographicSize(10);
  auto& gd = scene.CreateObject("GestureDetector").AddComponent<input::GestureDetector>();
  gd.myCamera = &camera;
  // In seconds. Frames in these tests last 0.02, so a press held for one frame stays a tap, while
  // one held for 40 frames lasts 0.8 and turns into a drag.
  gd.timeToDrag = 0.5f;
  scene.CreateObject("SoundManager").AddComponent<audio::SoundManager>();

  SceneObject& rosterObject = scene.CreateObject("PlayerAll");
  auto& roster = rosterObject.AddComponent<players::PlayerAll>();
  roster.amountYellowCube = roster.amountBlackCube = roster.amountBlueCube = roster.amountRedCube = kStartingSupply;
  roster.yellowCube = &TextChild(rosterObject, "YellowSupply");
  roster.blackCube = &TextChild(rosterObject, "BlackSupply");
  roster.blueCube = &TextChild(rosterObject, "BlueSupply");
  roster.redCube = &TextChild(rosterObject, "RedSupply");

  SceneObject& region = scene.CreateObject("RegionChangePanel");
  SceneObject& lane = scene.CreateObject("LaneChangePanel");
  region.SetActive(false);
  lane.SetActive(false);

  SceneObject& panelObject = scene.CreateObject("CityChangePanel");
  // The view id is the same on each peer, which lets an action sent through one peer's panel find
  // the matching panel on the others.
  panelObject.AddComponent<net::NetIdentity>(scenes::kCityChangePanelView);
  auto& panel = panelObject.AddComponent<CityChangePanel>();
  panel.pa = &roster;
  panel.panel = &Child(panelObject, "CityPanel", false);
  panel.cityNamePanel = &TextChild(*panel.panel, "CityName");
  panel.yellowCubePanel = &TextChild(*panel.panel, "YellowCount");
  panel.blackCubePanel = &TextChild(*panel.panel, "BlackCount");
  panel.blueCubePanel = &TextChild(*panel.panel, "BlueCount");
  panel.redCubePanel = &TextChild(*panel.panel, "RedCount");
  panel.hospitalImage = &Child(*panel.panel, "HospitalImage").AddComponent<platform::Image>();
  panel.frame = &Child(*panel.panel, "Frame").AddComponent<platform::Image>();
  for (int role = 0; role < 7; ++role) {
    panel.playerAvailable.push_back(
        &Child(*panel.panel, "Pawn" + std::to_string(role), false).AddComponent<platform::Image>());
  }
  // Both lists follow the index order of ColorIndexOf: blue 0, black 1, red 2, yellow 3. Bravo is
  // yellow, so it takes entry 3, "frame_yellow". Reordering one list without the function would
  // put the wrong picture on a city.
  panel.allFrame = {"frame_blue", "frame_black", "frame_red", "frame_yellow"};
  panel.allHospital = {"hospital_blue", "hospital_black", "hospital_red", "hospital_yellow"};
  // The position in allCity is the city id that actions carry. With three cities the valid ids are
  // 0 to 2.
  for (const CityPlan& plan : kCities) panel.allCity.push_back(&BuildCity(scene, plan, panel, region, lane));
}

// GoogleTest makes a new fixture for each test, so rooms, peers and cube counts never carry over
// from one test to the next.
class CityChangePanelTest : public ::testing::Test {
 protected:
  // The callback prepares the app of each peer the harness adds. The scene has to be registered
  // before it is loaded, as LoadScene names it by number only.
  harness::RoomHarness harness{[](platform::App& app) {
    app.GetSceneManager().Register(kBoardScene, BuildBoard);
    app.LoadScene(kBoardScene);
  }};

  // Peers in one room, the first its creator.
  std::vector<Peer*> Room(std::initializer_list<const char*> names) {
    std::vector<Peer*> peers;
    for (const char* name : names) {
      Peer& peer = harness.AddPeer(name);
      // An empty list means this is the first peer, which creates the room; later ones join it.
      // The check is EXPECT and not ASSERT because GoogleTest's fatal checks work only in
      // functions that return void.
      EXPECT_TRUE(peers.empty() ? harness.CreateRoom(peer, "R") : harness.Join(peer, "R")) << name;
      peers.push_back(&peer);
    }
    // Joining has to finish before the records are cleared. Otherwise late sounds or log lines
    // from the join would count towards a test that expects an exact number.
    harness.Settle();
    for (Peer* peer : peers) {
      peer->App().GetEffectsPlayer().ClearHistory();
      peer->ClearLog();
    }
    return peers;
  }

  static CityChangePanel& Panel(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<CityChangePanel>();
  }
  static players::PlayerAll& Roster(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<players::PlayerAll>();
  }
  // The lookup is bounds-checked and throws for a bad id, so the test of ids outside the board
  // passes them through Send and not through here.
  static CityAttribute& City(Peer& peer, int id) { return *Panel(peer).allCity.at(id); }
  static input::GestureDetector& Gestures(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<input::GestureDetector>();
  }
  static platform::Camera& Camera(Peer& peer) { return *peer.App().GetScene().FindObjectOfType<platform::Camera>(); }

  // Counts since the last ClearHistory, and only one-shot plays of the cube clip, so other sounds
  // the board makes do not disturb the totals.
  static int StackCubesPlayed(Peer& peer) {
    const auto& history = peer.App().GetEffectsPlayer().History();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [](const platform::AudioEvent& event) {
      return event.kind == platform::AudioEventKind::OneShot && event.clip == kStackCube;
    }));
  }

  // A quick tap at the city's screen point: down in one frame, up in the next.
  static void Tap(Peer& peer, int id) {
    // Worked out anew for each tap, because opening a city moves and zooms the camera. A stored
    // screen point would miss the next city.
    const platform::Vector2 at = Camera(peer).WorldToScreen(City(peer, id).Object().Position());
    platform::Input& input = peer.App().GetInput();
    input.PointerMove(at);
    input.PointerDown(at);
    // The frame between press and release lets the board see them as separate events. The pointer
    // is down for 0.02 seconds, far below the 0.5 that makes a drag.
    peer.App().Frame(0.02f);
    input.PointerUp(at);
    peer.App().Frame(0.02f);
  }

  // Covers everything the peer has sent so far, so a caller takes the number before and after the
  // step it tests and compares the two. Messages of other kinds are skipped.
  size_t ActionsSentBy(std::string_view label) {
    const auto& sent = harness.Network().SentBy(label);
    return static_cast<size_t>(std::count_if(sent.begin(), sent.end(), [](const net::ClientMessage& message) {
      return std::holds_alternative<net::SendAction>(message);
    }));
  }

  // Skips the panel's buttons, so no city has to be open and any id can be sent, even one outside
  // the board. The peer must already be in a room. The target includes the sender, whose own board
  // changes when the action comes back.
  static void Send(Peer& peer, const std::string& action, int32_t cityId) {
    net::FindRoomClient(peer.App())->Send(*Panel(peer).pv, action, net::ActionTarget::All, cityId);
  }
};

// What one city shows of one colour, and the roster's supply of it.
struct ColourView {
  int count;
  bool marker;
  std::string label;
  int supply;
  std::string supplyText;
  // Lets one EXPECT_EQ check all five values together, so a count that is right beside a stale
  // label or supply text still fails.
  bool operator==(const ColourView&) const = default;
};

// GoogleTest prints values through this operator when a comparison fails. It has to stay in the
// same namespace as ColourView to be found.
std::ostream& operator<<(std::ostream& out, const ColourView& v) {
  return out << "{count " << v.count << ", marker " << v.marker << ", label '" << v.label << "', supply " << v.supply
             << ", text '" << v.supplyText << "'}";
}

// Holds pointers to members, not to objects, so one entry can be applied to any peer's city, panel
// or roster with the .* operator.
struct ColourCase {
  const char* name;
  const char* plus;
  const char* minus;
  void (CityChangePanel::*localPlus)();
  void (CityChangePanel::*localMinus)();
  int CityAttribute::*count;
  SceneObject* CityAttribute::*marker;
  platform::WorldText* CityAttribute::*label;
  platform::Text* CityChangePanel::*panelText;
  int players::PlayerAll::*supply;
  platform::Text* players::PlayerAll::*supplyText;
};

// Tests pick entries by position: 0 is yellow, 1 red, 2 blue. This is not the order of
// ColorIndexOf, so the two indexes must not be mixed, and moving an entry would make those tests
// check another colour.
const std::array<ColourCase, 4> kColours{{
    {"yellow", "RPC_YellowPlus", "RPC_YellowMinus", &CityChangePanel::_OnPlusYellowCube,
     &CityChangePanel::_OnMinusYellowCube, &CityAttribute::yellowCube, &CityAttribute::yellowCubeGO,
     &CityAttribute::yellowQty, &CityChangePanel::yellowCubePanel, &players::PlayerAll::amountYellowCube,
     &players::PlayerAll::yellowCube},
    {"red", "RPC_RedPlus", "RPC_RedMinus", &CityChangePanel::_OnPlusRedCube, &CityChangePanel::_OnMinusRedCube,
     &CityAttribute::redCube, &CityAttribute::redCubeGO, &CityAttribute::redQty, &CityChangePanel::redCubePanel,
     &players::PlayerAll::amountRedCube, &players::PlayerAll::redCube},
    {"blue", "RPC_BluePlus", "RPC_BlueMinus", &CityChangePanel::_OnPlusBlueCube, &CityChangePanel::_OnMinusBlueCube,
     &CityAttribute::blueCube, &CityAttribute::blueCubeGO, &CityAttribute::blueQty, &CityChangePanel::blueCubePanel,
     &players::PlayerAll::amountBlueCube, &players::PlayerAll::blueCube},
    {"black", "RPC_BlackPlus", "RPC_BlackMinus", &CityChangePanel::_OnPlusBlackCube,
     &CityChangePanel::_OnMinusBlackCube, &CityAttribute::blackCube, &CityAttribute::blackCubeGO,
     &CityAttribute::blackQty, &CityChangePanel::blackCubePanel, &players::PlayerAll::amountBlackCube,
     &players::PlayerAll::blackCube},
}};

ColourView View(Peer& peer, const ColourCase& colour, int cityId) {
  CityChangePanel& panel = *peer.App().GetScene().FindObjectOfType<CityChangePanel>();
  CityAttribute& city = *panel.allCity.at(cityId);
  players::PlayerAll& roster = *panel.pa;
  // The values must stay in the order of ColourView's fields, since the braces fill them by
  // position.
  return {city.*colour.count, (city.*colour.marker)->IsActive(), (city.*colour.label)->GetText(),
          roster.*colour.supply, (roster.*colour.supplyText)->GetText()};
}

// Every colour's pair of actions moves a cube of that colour only, on every peer, and shows it
// on that colour's marker, label, panel text and supply text.
TEST_F(CityChangePanelTest, EachColourMovesOneCubeOfItsOwnBetweenTheSupplyAndTheCity) {
  auto peers = Room({"Ana", "Budi"});
  for (const ColourCase& colour : kColours) {
    SCOPED_TRACE(colour.name);
    auto before = [&](Peer& peer) {
      std::vector<ColourView> views;
      for (const ColourCase& other : kColours) views.push_back(View(peer, other, 1));
      return views;
    };
    // Taken anew for each colour, because earlier rounds leave traces: by the red round yellow's
    // label is "0", no longer "". One peer's snapshot serves for both, as their boards match
    // between rounds.
    const auto start = before(*peers[1]);
    Send(*peers[0], colour.plus, 1);
    harness.Settle();
    for (Peer* peer : peers) {
      SCOPED_TRACE(peer->Name());
      const ColourView added = View(*peer, colour, 1);
      EXPECT_EQ(added.count, 1);
      EXPECT_TRUE(added.marker);
      EXPECT_EQ(added.label, "1");
      EXPECT_EQ(added.supply, kStartingSupply - 1);
      EXPECT_EQ(added.supplyText, std::to_string(kStartingSupply - 1));
      EXPECT_EQ((Panel(*peer).*colour.panelText)->GetText(), "1");
      for (const ColourCase& other : kColours) {
        if (&other != &colour) {
          // The snapshot was filled in kColours order, so the distance from the start of the array
          // is the matching index, 2 for blue.
          EXPECT_EQ(View(*peer, other, 1), start[&other - kColours.data()]) << other.name;
        }
      }
    }
    // The other peer takes the cube back, which shows that removing does not depend on who added
    // it.
    Send(*peers[1], colour.minus, 1);
    harness.Settle();
    for (Peer* peer : peers) {
      EXPECT_EQ(View(*peer, colour, 1), (ColourView{0, false, "0", kStartingSupply, std::to_string(kStartingSupply)}))
          << peer->Name();
    }
  }
  // Four colours with one plus and one minus each make 8 sounds, and both peers hear all of them,
  // whoever sent the action.
  for (Peer* peer : peers) EXPECT_EQ(StackCubesPlayed(*peer), 8) << peer->Name();
}

TEST_F(CityChangePanelTest, TwoPeersAddingAYellowCubeToOneCityAtOnceBothSeeBothCubes) {
  auto peers = Room({"Ana", "Budi", "Citra"});
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  Tap(ana, 1);
  Tap(budi, 1);
  // The taps come first because the plus button acts on the open city. Holding both peers'
  // messages then makes the presses truly overlap: each is made before the other's action can
  // arrive.
  harness.HoldOutbound(ana);
  harness.HoldOutbound(budi);
  Panel(ana)._OnYellowPlus();
  Panel(budi)._OnYellowPlus();
  // A sender's cube waits for the room's order like everyone else's.
  EXPECT_EQ(City(ana, 1).yellowCube, 0);
  EXPECT_EQ(City(budi, 1).yellowCube, 0);
  // Released in the opposite order to the presses, so the result cannot depend on who pressed
  // first. Both cubes must count: 2 on the city and 24 - 2 = 22 in the supply, also for Citra, who
  // only watches.
  harness.ReleaseOutbound(budi);
  harness.ReleaseOutbound(ana);
  harness.Settle();
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_EQ(View(*peer, kColours[0], 1),
              (ColourView{2, true, "2", kStartingSupply - 2, std::to_string(kStartingSupply - 2)}));
    EXPECT_EQ(StackCubesPlayed(*peer), 2);
  }
}

TEST_F(CityChangePanelTest, TakingRedCubesStopsAtZeroButPlaysTheEffectEveryTime) {
  auto peers = Room({"Ana", "Budi"});
  Send(*peers[0], "RPC_RedPlus", 0);
  Send(*peers[0], "RPC_RedPlus", 0);
  harness.Settle();
  // Drops the two sounds of the setup, so the total at the end counts the three removals alone.
  for (Peer* peer : peers) peer->App().GetEffectsPlayer().ClearHistory();

  // From 2 cubes the count goes 1, 0, 0 and the supply 23, 24, 24. The third removal must not push
  // the count below zero or hand the supply a cube that was never taken.
  const std::vector<ColourView> expected{
      {1, true, "1", kStartingSupply - 1, std::to_string(kStartingSupply - 1)},
      {0, false, "0", kStartingSupply, std::to_string(kStartingSupply)},
      {0, false, "0", kStartingSupply, std::to_string(kStartingSupply)},
  };
  for (const ColourView& step : expected) {
    Send(*peers[1], "RPC_RedMinus", 0);
    harness.Settle();
    for (Peer* peer : peers) EXPECT_EQ(View(*peer, kColours[1], 0), step) << peer->Name();
  }
  for (Peer* peer : peers) EXPECT_EQ(StackCubesPlayed(*peer), 3) << peer->Name();
}

TEST_F(CityChangePanelTest, AddingWithAnEmptySupplyChangesNothingButPlaysTheEffect) {
  auto peers = Room({"Ana", "Budi"});
  // Each peer keeps its own supply, so it has to be emptied on all of them. The word "untouched"
  // is a text the game would not write, so any refresh of the panel would show.
  for (Peer* peer : peers) {
    Roster(*peer).amountYellowCube = 0;
    Roster(*peer).yellowCube->SetText("0");
    Panel(*peer).yellowCubePanel->SetText("untouched");
  }
  Send(*peers[0], "RPC_YellowPlus", 1);
  harness.Settle();
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_EQ(View(*peer, kColours[0], 1), (ColourView{0, false, "", 0, "0"}));
    EXPECT_EQ(Panel(*peer).yellowCubePanel->GetText(), "untouched");
    EXPECT_EQ(StackCubesPlayed(*peer), 1);
  }
}

TEST_F(CityChangePanelTest, AnActionForAnotherCityChangesThatCityAndThePanelsCountOfItsColour) {
  auto peers = Room({"Ana", "Budi"});
  Peer& budi = *peers[1];
  // Written straight into the field, so the supply stays at 24 and the single plus below leaves
  // 23. The 5 also differs from Charlie's 1, which tells the two cities apart in the panel text.
  City(budi, 0).blueCube = 5;
  Tap(budi, 0);
  // Fatal on purpose: if the tap opened nothing, the checks after it would say nothing about an
  // action for a different city.
  ASSERT_EQ(Panel(budi).activeCity, &City(budi, 0));
  ASSERT_EQ(Panel(budi).blueCubePanel->GetText(), "5");
  Send(*peers[0], "RPC_BluePlus", 2);
  harness.Settle();
  EXPECT_EQ(View(budi, kColours[2], 2), (ColourView{1, true, "1", kStartingSupply - 1, std::to_string(kStartingSupply - 1)}));
  EXPECT_EQ(Panel(budi).blueCubePanel->GetText(), "1");
  EXPECT_EQ(Panel(budi).cityNamePanel->GetText(), "Alpha");
  EXPECT_EQ(Panel(budi).activeCity, &City(budi, 0));
  EXPECT_EQ(City(budi, 0).blueCube, 5);
}

TEST_F(CityChangePanelTest, LocalChangesApplyOnThisPeerOnlyAndSilently) {
  auto peers = Room({"Ana", "Budi"});
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  Tap(ana, 2);
  ana.App().GetEffectsPlayer().ClearHistory();
  const size_t sentBefore = ActionsSentBy("Ana");

  for (const ColourCase& colour : kColours) {
    SCOPED_TRACE(colour.name);
    (Panel(ana).*colour.localPlus)();
    // Plus takes the supply from 24 to 23. The first minus returns it to 24 and the second finds
    // no cube, so count and supply must stay at 0 and 24.
    EXPECT_EQ(View(ana, colour, 2), (ColourView{1, true, "1", kStartingSupply - 1, std::to_string(kStartingSupply - 1)}));
    (Panel(ana).*colour.localMinus)();
    (Panel(ana).*colour.localMinus)();
    EXPECT_EQ(View(ana, colour, 2), (ColourView{0, false, "0", kStartingSupply, std::to_string(kStartingSupply)}));

    // At the supply's bound the plus does nothing at all.
    Roster(ana).*colour.supply = 0;
    (Roster(ana).*colour.supplyText)->SetText("0");
    (Panel(ana).*colour.localPlus)();
    EXPECT_EQ(View(ana, colour, 2), (ColourView{0, false, "0", 0, "0"}));
  }
  // Gives any action sent by mistake time to reach Budi before his board is checked.
  harness.Settle();
  EXPECT_EQ(StackCubesPlayed(ana), 0);
  EXPECT_EQ(ActionsSentBy("Ana"), sentBefore);
  for (const ColourCase& colour : kColours) {
    // Budi's label is still "" because no cube change ever wrote to it, while Ana's reads "0"
    // after her removals. That difference shows his city was not touched at all.
    EXPECT_EQ(View(budi, colour, 2), (ColourView{0, false, "", kStartingSupply, std::to_string(kStartingSupply)}))
        << colour.name;
  }
}

TEST_F(CityChangePanelTest, ATapOpensThePanelOnTheCityWithTheCameraOnIt) {
  auto peers = Room({"Ana"});
  Peer& ana = *peers[0];
  CityAttribute& alpha = City(ana, 0);
  // Set directly and before the tap, because the test is about what the panel reads from the city
  // when it opens.
  alpha.redCube = 2;
  alpha.yellowCube = 1;
  alpha.hospital = true;
  alpha.playerAvailableBool[3] = true;
  platform::SceneObject& region = *alpha.regionChangePanel;
  // Opened first so that the check after the tap proves the tap closed it; it is built hidden.
  region.SetActive(true);

  Tap(ana, 0);
  CityChangePanel& panel = Panel(ana);
  EXPECT_TRUE(panel.panel->IsActive());
  EXPECT_TRUE(Gestures(ana).isPanelOpen);
  EXPECT_TRUE(panel.opened);
  EXPECT_EQ(panel.activeCity, &alpha);
  EXPECT_TRUE(alpha.layarMuncul->IsActive());
  EXPECT_FALSE(region.IsActive());
  EXPECT_FLOAT_EQ(Camera(ana).OrthographicSize(), 5);
  // The camera takes the city's x and y but keeps its own depth of -10.
  EXPECT_EQ(Camera(ana).Position(), (Vector3{-4, 0, -10}));
  EXPECT_EQ(panel.cityNamePanel->GetText(), "Alpha");
  EXPECT_EQ(panel.redCubePanel->GetText(), "2");
  EXPECT_EQ(panel.yellowCubePanel->GetText(), "1");
  EXPECT_EQ(panel.blueCubePanel->GetText(), "0");
  EXPECT_EQ(panel.blackCubePanel->GetText(), "0");
  EXPECT_TRUE(panel.hospitalImage->Object().IsActive());
  EXPECT_TRUE(alpha.hospitalGO->IsActive());
  EXPECT_EQ(panel.hospitalImage->Picture(), "hospital_red");
  EXPECT_EQ(panel.frame->Picture(), "frame_red");
  for (int role = 0; role < 7; ++role) EXPECT_EQ(panel.playerAvailable[role]->Object().IsActive(), role == 3) << role;

  // Closing keeps the city; the next tap finds the board open again and shows the other city.
  panel._OnClickClosePanel();
  EXPECT_FALSE(panel.panel->IsActive());
  EXPECT_FALSE(Gestures(ana).isPanelOpen);
  EXPECT_EQ(panel.activeCity, &alpha);
  Tap(ana, 1);
  EXPECT_EQ(panel.activeCity, &City(ana, 1));
  // Bravo has no hospital and no pawns, so the panel must clear what Alpha left behind and not
  // merely add what the new city has.
  EXPECT_FALSE(panel.hospitalImage->Object().IsActive());
  EXPECT_EQ(panel.frame->Picture(), "frame_yellow");
  EXPECT_FALSE(panel.playerAvailable[3]->Object().IsActive());
}

TEST_F(CityChangePanelTest, ACityOfNoKnownColourKeepsThePicturesOfTheCityBefore) {
  auto peers = Room({"Ana"});
  Peer& ana = *peers[0];
  City(ana, 2).cityColor = "Green";
  // Opens a yellow city first, so the pictures have a known value to keep. Without this step the
  // test could not tell kept pictures from ones never set.
  Tap(ana, 1);
  // The panel has to be closed in between, since the tap gate refuses a tap while one is open.
  Panel(ana)._OnClickClosePanel();
  Tap(ana, 2);
  EXPECT_EQ(Panel(ana).activeCity, &City(ana, 2));
  EXPECT_EQ(Panel(ana).frame->Picture(), "frame_yellow");
  EXPECT_EQ(Panel(ana).hospitalImage->Picture(), "hospital_yellow");
}

TEST_F(CityChangePanelTest, ATapThatTheBoardTapGateRefusesDoesNothing) {
  struct Case {
    const char* name;
    void (*arrange)(Peer&);
    // Frames the pointer stays down before the release.
    int heldFrames;
  };
  const Case cases[] = {
      {"a board panel is open", [](Peer& peer) { Gestures(peer).isPanelOpen = true; }, 1},
      {"the press became a drag", [](Peer&) {}, 40},
      {"the pointer is over an interface element", [](Peer& peer) { peer.App().GetInput().SetPointerOverUi(true); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new peer for each case, so an open panel flag or a pointer marked as over the interface
    // cannot leak into the next. No room is needed because opening a city is local.
    Peer& peer = harness.AddOfflinePeer(c.name);
    c.arrange(peer);
    const float sizeBefore = Camera(peer).OrthographicSize();
    const platform::Vector2 at = Camera(peer).WorldToScreen(City(peer, 0).Object().Position());
    platform::Input& input = peer.App().GetInput();
    input.PointerMove(at);
    input.PointerDown(at);
    // One frame is 0.02 seconds and still a tap. Forty frames are 0.8 seconds, past the 0.5 limit,
    // so the release no longer counts as one.
    for (int i = 0; i < c.heldFrames; ++i) peer.App().Frame(0.02f);
    input.PointerUp(at);
    peer.App().Frame(0.02f);
    EXPECT_EQ(Panel(peer).activeCity, nullptr);
    EXPECT_FALSE(Panel(peer).panel->IsActive());
    EXPECT_FALSE(City(peer, 0).layarMuncul->IsActive());
    EXPECT_FLOAT_EQ(Camera(peer).OrthographicSize(), sizeBefore);
  }
}

TEST_F(CityChangePanelTest, TheHoverLabelListsOnlyTheColoursOnTheCity) {
  auto peers = Room({"Ana"});
  Peer& ana = *peers[0];
  CityAttribute& alpha = City(ana, 0);
  alpha.yellowCube = 0;
  alpha.blueCube = 3;
  alpha.blackCube = 0;
  alpha.redCube = 1;
  platform::Input& input = ana.App().GetInput();
  input.PointerMove(Camera(ana).WorldToScreen(alpha.Object().Position()));
  // Only a move and a frame, with no press: hovering must work without opening the city.
  ana.App().Frame(0.02f);
  EXPECT_TRUE(alpha.hoverName->IsActive());
  EXPECT_FALSE(alpha.hoverYellowGO->IsActive());
  EXPECT_FALSE(alpha.hoverBlackGO->IsActive());
  ASSERT_TRUE(alpha.hoverBlueGO->IsActive());
  ASSERT_TRUE(alpha.hoverRedGO->IsActive());
  EXPECT_EQ(alpha.hoverBlue->GetText(), "3");
  EXPECT_EQ(alpha.hoverRed->GetText(), "1");

  // Counts that change under a resting pointer show at the next frame; leaving hides the group
  // and leaves its entries as they were.
  alpha.redCube = 4;
  ana.App().Frame(0.02f);
  EXPECT_EQ(alpha.hoverRed->GetText(), "4");
  input.PointerMove(Camera(ana).WorldToScreen(City(ana, 1).Object().Position()));
  ana.App().Frame(0.02f);
  EXPECT_FALSE(alpha.hoverName->IsActive());
  // Shows that IsActive reports an object's own switch and not that of its parent: the entry is
  // still on although the group around it is hidden.
  EXPECT_TRUE(alpha.hoverBlueGO->IsActive());
  EXPECT_TRUE(City(ana, 1).hoverName->IsActive());
}

TEST_F(CityChangePanelTest, ACityIdOutsideTheBoardIsIgnoredWithOneLineOnEveryPeer) {
  auto peers = Room({"Ana", "Budi"});
  // 99 is far outside, 3 is the first id past the end and -1 lies below the start, so a check that
  // is off by one or ignores negative ids would fail.
  for (int32_t id : {99, 3, -1}) {
    SCOPED_TRACE(id);
    for (const char* action : {"RPC_YellowPlus", "RPC_BlackMinus"}) {
      for (Peer* peer : peers) peer->ClearLog();
      Send(*peers[0], action, id);
      harness.Settle();
      for (Peer* peer : peers) {
        // Comparing the whole log means exactly one line per peer, with nothing else written. The
        // log is cleared before each action so that lines do not add up.
        EXPECT_EQ(peer->LogLines(), (Lines{std::string(action) + " ignored: city id " + std::to_string(id) +
                                           " is not on the board of 3 cities"}))
            << peer->Name();
      }
    }
  }
  for (Peer* peer : peers) {
    // Unlike an action stopped by an empty supply or an empty city, which still plays the sound,
    // one with an unknown city must be silent.
    EXPECT_EQ(StackCubesPlayed(*peer), 0);
    for (const ColourCase& colour : kColours) {
      for (int city = 0; city < 3; ++city) EXPECT_EQ(View(*peer, colour, city).count, 0);
      EXPECT_EQ(View(*peer, colour, 0).supply, kStartingSupply);
    }
  }
}

TEST(ColorIndexOfTest, NamesTheFourColoursByTheirBoardIndexAndNothingElse) {
  EXPECT_EQ(ColorIndexOf("Blue"), 0);
  EXPECT_EQ(ColorIndexOf("Black"), 1);
  EXPECT_EQ(ColorIndexOf("Red"), 2);
  EXPECT_EQ(ColorIndexOf("Yellow"), 3);
  // The match is exact: lower case, a trailing space or an empty name gives no index, and callers
  // must handle that, as the panel does for a "Green" city by keeping its pictures.
  for (const char* other : {"", "yellow", "Green", "Yellow "}) EXPECT_EQ(ColorIndexOf(other), std::nullopt) << other;
}

}  // namespace
}  // namespace wabah::board
