/*
 * Tests the index that relates networked objects, connections and match groups: who is in which
 * group, who observes or owns what, and which objects are queued as dirty. Run turns a short
 * script into calls on the index and, after each step, ExpectInvariants compares every relation
 * from both of its sides. Describe prints the whole index as text, which the named cases compare
 * with an expected string. The random test feeds the same script language with generated steps,
 * then forgets everything and expects an empty index.
 */
#include "net/InterestIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/ClientConnection.h"
#include "net/InMemoryNetwork.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkObject.h"
#include "net/NetworkServer.h"

namespace {

constexpr std::size_t kObjects = 5;
constexpr std::size_t kConnections = 4;
constexpr std::size_t kMatches = 3;

// A few objects, connections and match ids as keys of one index; the objects are never
// spawned anywhere (the index does not look into them).
class InterestIndexTest : public ::testing::Test {
 protected:
  InterestIndexTest() : server(std::make_unique<net::InMemoryServerTransport>(network)) {
    for (std::size_t i = 0; i < kObjects; ++i) objects[i] = std::make_unique<net::NetworkObject>();
    for (std::size_t i = 0; i < kConnections; ++i) {
      // The transport ids run from 1 to 4, while the scripts name the same connections c0 to c3.
      connections[i] = std::make_shared<net::ClientConnection>(server, static_cast<net::TransportConnectionId>(i + 1), "test", 0.0);
    }
    for (std::size_t i = 0; i < kMatches; ++i) {
      std::array<std::uint8_t, 16> bytes{};
      bytes[0] = static_cast<std::uint8_t>(i);  // match 0 is the empty id (no match)
      matches[i] = net::Guid(bytes);
    }
  }

  net::NetworkObject& O(std::size_t i) { return *objects[i]; }
  net::ClientConnection& C(std::size_t i) { return *connections[i]; }

  // Objects are recognized by address alone and are not looked into. A pointer from outside the
  // fixture becomes "o?", which shows up in the compared text instead of crashing.
  std::string NameOf(const net::NetworkObject* object) const {
    for (std::size_t i = 0; i < kObjects; ++i) {
      if (objects[i].get() == object) return "o" + std::to_string(i);
    }
    return "o?";
  }
  std::string NameOf(const net::ClientConnection* connection) const {
    for (std::size_t i = 0; i < kConnections; ++i) {
      if (connections[i].get() == connection) return "c" + std::to_string(i);
    }
    return "c?";
  }
  template <class List>
  std::string Names(const List& list) const {
    std::string text;
    for (const auto* value : list) text += (text.empty() ? "" : " ") + NameOf(value);
    return text;
  }

  // The whole index as text: each group with its members in order, then each object's
  // observers and owner and whether it is queued. Empty when the index holds nothing.
  std::string Describe() const {
    std::ostringstream out;
    for (std::size_t m = 0; m < kMatches; ++m) {
      const auto& groupObjects = index.ObjectsIn(matches[m]);
      const auto& groupConnections = index.ConnectionsIn(matches[m]);
      // Groups with no members are left out, so this text can't tell a missing group from an empty
      // one that was kept; ExpectInvariants checks that separately.
      if (groupObjects.empty() && groupConnections.empty()) continue;
      out << "m" << m << "[" << Names(groupObjects) << " | " << Names(groupConnections) << "] ";
    }
    for (std::size_t i = 0; i < kObjects; ++i) {
      const net::NetworkObject& object = *objects[i];
      const auto& observers = index.ObserversOf(object);
      const net::ClientConnection* owner = index.OwnerOf(object);
      if (observers.empty() && owner == nullptr && !index.IsDirty(object)) continue;
      std::vector<std::string> parts;
      if (!observers.empty()) parts.push_back("seen " + Names(observers));
      if (owner != nullptr) parts.push_back("owner " + NameOf(owner));
      if (index.IsDirty(object)) parts.push_back("dirty");
      std::string joined;
      for (const std::string& part : parts) joined += (joined.empty() ? "" : " ") + part;
      out << "o" << i << "(" << joined << ") ";
    }
    std::string text = out.str();
    // Each entry is written with a space after it, so the last one leaves a space that the
    // expected strings don't have.
    if (!text.empty()) text.pop_back();
    return text;
  }

  // What must hold after any sequence of operations.
  void ExpectInvariants(const std::string& after) const {
    SCOPED_TRACE("after " + after);
    // These count, over all groups, how often each object and connection is listed. A total of 2
    // means that a move or a second add left the old entry behind.
    std::vector<std::size_t> objectGroups(kObjects, 0);
    std::vector<std::size_t> connectionGroups(kConnections, 0);
    for (const net::Guid& match : index.Groups()) {
      const auto& groupObjects = index.ObjectsIn(match);
      const auto& groupConnections = index.ConnectionsIn(match);
      EXPECT_FALSE(groupObjects.empty() && groupConnections.empty()) << "an empty group is kept";
      for (std::size_t i = 0; i < kObjects; ++i) objectGroups[i] += std::count(groupObjects.begin(), groupObjects.end(), objects[i].get());
      for (std::size_t i = 0; i < kConnections; ++i) {
        connectionGroups[i] += std::count(groupConnections.begin(), groupConnections.end(), connections[i].get());
      }
    }
    for (std::size_t i = 0; i < kObjects; ++i) {
      const net::NetworkObject& object = *objects[i];
      // An object in the index must have a total of 1 and any other object 0, so this finds both
      // duplicates and objects that are known but listed nowhere.
      EXPECT_EQ(objectGroups[i], index.HasObject(object) ? 1u : 0u) << "o" << i << " is not in exactly one group";
      const auto& observers = index.ObserversOf(object);
      // A set drops duplicates, so the sizes differ as soon as one observer is listed twice: c2 c0
      // c2 gives 2 against 3.
      EXPECT_EQ(std::set(observers.begin(), observers.end()).size(), observers.size()) << "o" << i << " has an observer twice";
      for (std::size_t c = 0; c < kConnections; ++c) {
        const bool listed = std::find(observers.begin(), observers.end(), connections[c].get()) != observers.end();
        // The object's observer list and IsObserving must agree for each pair, including the pairs
        // that are not related.
        EXPECT_EQ(listed, index.IsObserving(*connections[c], object)) << "o" << i << "/c" << c << " not mirrored";
        const auto& owned = index.OwnedBy(*connections[c]);
        const auto times = std::count(owned.begin(), owned.end(), &object);
        // The count must be exactly 1 for the owner and 0 for every other connection. An owner
        // change that left the object in the old owner's list would fail here.
        EXPECT_EQ(times, index.OwnerOf(object) == connections[c].get() ? 1 : 0) << "o" << i << "/c" << c << " owner not mirrored";
      }
      const std::vector<net::NetworkObject*> dirty = index.dirty();
      const auto queued = std::count(dirty.begin(), dirty.end(), &object);
      EXPECT_EQ(queued, index.IsDirty(object) ? 1 : 0) << "o" << i << " queued " << queued << " times";
      // Ownership may exist before an object enters a group, but a dirty mark may not: a queued
      // object has to be in the index.
      EXPECT_TRUE(!index.IsDirty(object) || index.HasObject(object)) << "o" << i << " is dirty but not in the index";
    }
    // A key handed out by "add" names its object until "forget".
    for (std::size_t i = 0; i < kObjects; ++i) {
      if (!keyed[i]) continue;
      EXPECT_TRUE(index.HasObject(*objects[i])) << "o" << i << " keyed but not in the index";
      // The addresses of the two lists are compared, not their contents, since two different
      // entries could both have no observers and look equal.
      EXPECT_EQ(&index.ObserversOf(keys[i]), &index.ObserversOf(*objects[i])) << "o" << i << "'s key names another entry";
    }
    for (std::size_t c = 0; c < kConnections; ++c) {
      EXPECT_EQ(connectionGroups[c], index.IsListed(*connections[c]) ? 1u : 0u) << "c" << c << " is not in exactly one group";
      // The loops above start from the objects. This one starts from what the connection claims to
      // observe, which also reaches an entry that the object's side has lost.
      for (const net::NetworkObject* object : index.ObservedBy(*connections[c])) {
        EXPECT_TRUE(index.IsObserving(*connections[c], *object));
        const auto& observers = index.ObserversOf(*object);
        EXPECT_NE(std::find(observers.begin(), observers.end(), connections[c].get()), observers.end()) << "c" << c << " observes one-sidedly";
      }
    }
  }

  // An empty index, with no keys into it.
  void Reset() {
    // The keys are cleared together with the index, because they were handed out by the one being
    // replaced.
    index = net::InterestIndex();
    keys = {};
    keyed = {};
  }

  // Runs "add o1 m1; show o1 c2; ..." (operations named as the index's, o/c/m by number).
  void Run(const std::string& steps) {
    std::istringstream in(steps);
    std::string step;
    while (std::getline(in, step, ';')) {
      std::istringstream words(step);
      std::string op;
      std::string a;
      std::string b;
      // Words that are missing leave their strings empty. "own o3" therefore has an empty b, which
      // is how a script releases an owner.
      words >> op >> a >> b;
      // Drops the letter and reads the rest as the number, so "o3" gives 3. It must not be called
      // with an empty word, for which substr(1) throws.
      const auto n = [](const std::string& word) { return static_cast<std::size_t>(std::stoul(word.substr(1))); };
      if (op == "add") {
        if (a[0] == 'o') {
          // Each add stores the key it returns, so a repeated add also replaces the remembered
          // key.
          keys[n(a)] = index.AddObject(O(n(a)), matches[n(b)]);
          keyed[n(a)] = true;
        } else {
          index.AddConnection(C(n(a)), matches[n(b)]);
        }
      } else if (op == "move") {
        a[0] == 'o' ? index.MoveObject(O(n(a)), matches[n(b)]) : index.MoveConnection(C(n(a)), matches[n(b)]);
      } else if (op == "forget") {
        if (a[0] == 'o') {
          // The returned observers are turned into text at once and kept for the test that checks
          // their order.
          forgotten = Names(index.ForgetObject(O(n(a))));
          keys[n(a)] = net::InterestIndex::ObjectKey();
          keyed[n(a)] = false;
        } else {
          index.ForgetConnection(C(n(a)));
        }
      } else if (op == "detach") {
        index.DetachConnection(C(n(a)));
      } else if (op == "show") {
        index.Show(O(n(a)), C(n(b)));
      } else if (op == "hide") {
        index.Hide(O(n(a)), C(n(b)));
      } else if (op == "own") {
        index.SetOwner(O(n(a)), b.empty() ? nullptr : &C(n(b)));
      } else if (op == "dirty") {
        index.MarkDirty(O(n(a)));
      } else if (op == "mark") {  // dirty through the key "add" gave (none after "forget")
        // After a forget the stored key is a default one, and the mark must then queue nothing,
        // just like a mark for an object that was never added.
        index.MarkDirty(O(n(a)), keys[n(a)]);
      } else if (op == "sweep") {  // keeps the objects named after it
        index.SweepDirty([&](net::NetworkObject& object, const net::InterestIndex::Audience& audience) {
          // The send is handed the object's own relations.
          EXPECT_EQ(audience.owner, index.OwnerOf(object)) << step;
          EXPECT_EQ(&audience.observers, &index.ObserversOf(object)) << step;
          // Returning true keeps the object queued. The name is searched in the whole step text,
          // so "sweep o1" keeps o1 and releases the others. This works while the numbers have one
          // digit; with eleven objects, "o1" would also be found in "o10".
          return step.find(NameOf(&object)) != std::string::npos;
        });
      } else {
        FAIL() << "unknown step " << step;
      }
      // Checking after every step, not just at the end of the script, makes the failure name the
      // operation that broke the relations.
      ExpectInvariants(step);
    }
  }

  // The network is declared ahead of the server because the constructor hands it to the server's
  // transport, and members are built in the order of their declaration.
  net::InMemoryNetwork network;
  net::NetworkServer server;
  std::array<std::unique_ptr<net::NetworkObject>, kObjects> objects;
  std::array<std::shared_ptr<net::ClientConnection>, kConnections> connections;
  std::array<net::Guid, kMatches> matches;
  net::InterestIndex index;
  std::array<net::InterestIndex::ObjectKey, kObjects> keys{};
  std::array<bool, kObjects> keyed{};
  std::string forgotten;  // the observers the last "forget o" returned
};

struct Case {
  const char* name;
  const char* steps;
  const char* expected;
};

TEST_F(InterestIndexTest, NamedCases) {
  // Steps run from left to right on an empty index. In the second case o0 starts in m1 and o1, o2
  // in m2; moving o1 and then o2 appends them to m1, giving "o0 o1 o2", and m2 vanishes from the
  // text.
  const Case cases[] = {
      {"groups keep their order", "add o1 m1; add o0 m1; add c2 m1; add c0 m1; add o2 m2", "m1[o1 o0 | c2 c0] m2[o2 | ]"},
      {"a move goes to the end of the new group and an emptied group goes", "add o0 m1; add o1 m2; add o2 m2; move o1 m1; move o2 m1",
       "m1[o0 o1 o2 | ]"},
      {"a connection moved to its own group keeps its place", "add c0 m1; add c1 m1; move c0 m1", "m1[ | c0 c1]"},
      {"a move of a connection that is not listed lists it nowhere", "move c0 m1; add o0 m1", "m1[o0 | ]"},
      {"observers in the order shown, once each", "add o0 m0; show o0 c2; show o0 c0; show o0 c2", "m0[o0 | ] o0(seen c2 c0)"},
      {"hide removes both sides of the pair", "add o0 m0; show o0 c0; show o0 c1; hide o0 c0; hide o0 c3", "m0[o0 | ] o0(seen c1)"},
      {"an owner change moves the object between owners", "add o0 m0; own o0 c0; own o0 c1", "m0[o0 | ] o0(owner c1)"},
      {"an object owned before it enters a group, then released", "own o3 c0; own o3", ""},
      {"dirty is queued once and only for objects in the index", "dirty o0; add o0 m0; dirty o0; dirty o0", "m0[o0 | ] o0(dirty)"},
      {"a mark through the key queues like one by the object; a forgotten object's key is gone",
       "add o0 m0; add o1 m0; mark o0; dirty o0; mark o0; forget o1; mark o1; mark o2", "m0[o0 | ] o0(dirty)"},
      {"a sweep keeps only what it is told", "add o0 m0; add o1 m0; dirty o0; dirty o1; sweep o1", "m0[o0 o1 | ] o1(dirty)"},
      {"a forgotten object leaves no trace", "add o0 m1; add c0 m1; show o0 c0; show o0 c1; own o0 c1; dirty o0; forget o0", "m1[ | c0]"},
      {"detach: out of its group, observing nothing, still the owner",
       "add o0 m1; add o1 m1; add c0 m1; show o0 c0; show o1 c0; own o1 c0; detach c0", "m1[o0 o1 | ] o1(owner c0)"},
      {"a forgotten connection leaves its objects ownerless", "add o0 m1; add c0 m1; show o0 c0; own o0 c0; own o2 c0; forget c0",
       "m1[o0 | ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Run(c.steps);
    EXPECT_EQ(Describe(), c.expected);
  }
  Reset();
  Run("add o0 m0; show o0 c1; show o0 c0; forget o0");
  // Forgetting returns the observers in the order they were shown, c1 before c0, and not by
  // number.
  EXPECT_EQ(forgotten, "c1 c0");

  // What is queued during a sweep is swept in the same pass: no mark is lost.
  Reset();
  Run("add o0 m0; add o1 m0; dirty o0");
  std::vector<std::string> visited;
  index.SweepDirty([&](net::NetworkObject& object, const net::InterestIndex::Audience&) {
    visited.push_back(NameOf(&object));
    // Marking o1 while o0 is being visited makes the queue grow under the running sweep, so the
    // sweep has to cope with an append during its own loop.
    if (&object == &O(0)) index.MarkDirty(O(1));
    return false;
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"o0", "o1"}));
  EXPECT_EQ(Describe(), "m0[o0 o1 | ]");
}

TEST_F(InterestIndexTest, RandomOperationsKeepTheRelationsConsistentAndForgettingEverythingLeavesNothing) {
  // The fixed seed repeats the same sequence on every run, so that a failure can be reproduced.
  std::mt19937 random(20);
  // The distribution includes both ends, hence count - 1: pick(5) gives 0 to 4. A count of 0 would
  // wrap around and must not be passed.
  const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
  for (int round = 0; round < 2000; ++round) {
    const std::string o = "o" + std::to_string(pick(kObjects));
    const std::string c = "c" + std::to_string(pick(kConnections));
    const std::string m = "m" + std::to_string(pick(kMatches));
    const std::string either = pick(2) == 0 ? o : c;
    // The operations are drawn without regard to the current state, so moves, hides and forgets of
    // things not in the index are tested too. Show stands twice and is drawn in 2 of 11 cases,
    // which gives hide and detach more to remove.
    const std::string steps[] = {"add " + either + " " + m, "move " + either + " " + m, "forget " + either, "detach " + c,
                                 "show " + o + " " + c,    "show " + o + " " + c,    "hide " + o + " " + c, "own " + o + " " + c,
                                 "own " + o,               "dirty " + o,             "sweep " + o};
    const std::string& step = steps[pick(std::size(steps))];
    Run(step);
    // Once a relation is broken, later rounds would repeat the same failure, so the test stops at
    // the first.
    if (HasFailure()) return;
  }
  // Everything is forgotten whether or not it is still in the index; forgetting something absent
  // must be harmless.
  for (std::size_t i = 0; i < kObjects; ++i) Run("forget o" + std::to_string(i));
  for (std::size_t i = 0; i < kConnections; ++i) Run("forget c" + std::to_string(i));
  EXPECT_EQ(Describe(), "");
  EXPECT_EQ(index.objectCount(), 0u);
  EXPECT_EQ(index.connectionCount(), 0u);
  EXPECT_TRUE(index.Groups().empty());
  EXPECT_TRUE(index.dirty().empty());
}

}  // namespace
