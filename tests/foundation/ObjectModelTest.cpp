#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_MemoryRecord.h"
#include "AM_Object.h"
#include "LogCapture.h"

namespace object_model_test_cpp {
namespace {

namespace {

struct Delivery {
  const AM_Object* receiver;
  const AM_Object* sender;
  std::int32_t code;
  std::int32_t argument;
  void* data;
  bool operator==(const Delivery&) const = default;
};

// An object with a name that writes down every message it receives, then lets the framework's
// default handler (or a test's hook) deal with it.
class Recorder : public AM_Object {
 public:
  Recorder(std::string name, std::uint32_t mask, std::vector<Delivery>* journal)
      : mName(std::move(name)), mJournal(journal) {
    setMessageMask(mask);
  }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (mJournal) mJournal->push_back({this, sender, code, argument, data});
    if (onReceive && onReceive(sender, code, argument, data)) return;
    AM_Object::receive(sender, code, argument, data);
  }
  const char* getName() const override { return mName.c_str(); }

  // Returns true when it handled the message itself.
  std::function<bool(AM_Object*, std::int32_t, std::int32_t, void*)> onReceive;

 private:
  std::string mName;
  std::vector<Delivery>* mJournal;
};

// A named tree node that counts its destruction.
class Node : public AM_Tree {
 public:
  Node(std::string name, int* destroyed = nullptr, std::uint32_t mask = 0)
      : mName(std::move(name)), mDestroyed(destroyed) {
    setMessageMask(mask);
  }
  ~Node() override {
    if (mDestroyed) ++*mDestroyed;
  }
  const char* getName() const override { return mName.c_str(); }

 private:
  std::string mName;
  int* mDestroyed;
};

// The child list by names, after checking every link of it.
std::string childNames(const AM_Tree& parent) {
  std::string names;
  const AM_Tree* previous = nullptr;
  for (const AM_Tree* child = parent.firstChild(); child; child = child->nextSibling()) {
    EXPECT_EQ(child->parent(), &parent) << child->getName();
    EXPECT_EQ(child->previousSibling(), previous) << child->getName();
    if (!names.empty()) names += ",";
    names += child->getName();
    previous = child;
  }
  return names;
}

std::vector<const AM_Object*> tableOf(const AM_ObjectHost& host) {
  std::vector<const AM_Object*> objects;
  for (std::int32_t i = 0; i < host.count(); ++i) objects.push_back(host.entry(i).object);
  return objects;
}

// Every test must give back the tracked memory of its hosts.
class ObjectModelTest : public testing::Test {
 protected:
  void SetUp() override { mLiveBlocks = AM_MemoryRecord::liveCount(); }
  void TearDown() override { EXPECT_EQ(AM_MemoryRecord::liveCount(), mLiveBlocks); }
  trx_test::LogCapture mLog;
  std::int32_t mLiveBlocks = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The host's table

TEST_F(ObjectModelTest, TableGrowsOneStepWhenOneShortOfFull) {
  struct Case {
    std::int32_t capacity;
    std::int32_t grown;
  } cases[] = {{10, 20}, {99, 109}, {100, 200}, {999, 1099}, {9000, 10000}, {10000, 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    AM_ObjectHost host(c.capacity);
    EXPECT_STREQ(host.name(), "ObjectHost");
    std::deque<AM_Object> objects(static_cast<std::size_t>(c.capacity));
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i].setMessageMask(std::uint32_t(i));

    for (std::int32_t i = 0; i < c.capacity - 1; ++i) objects[i].setHost(&host);
    EXPECT_EQ(mLog.text(), "");
    EXPECT_EQ(host.capacity(), c.capacity);

    objects.back().setHost(&host);
    EXPECT_EQ(mLog.text(), "Number of Objects exceeded " + std::to_string(c.capacity) +
                               ". Please increase initial size in AM_Host!\n");
    mLog.clear();
    EXPECT_EQ(host.capacity(), c.grown);
    ASSERT_EQ(host.count(), c.capacity);
    // The entries moved to the new table in order, with their masks.
    for (std::int32_t i = 0; i < host.count(); ++i) {
      ASSERT_EQ(host.entry(i).object, &objects[i]);
      ASSERT_EQ(host.entry(i).mask, std::uint32_t(i));
    }
    for (auto& object : objects) object.setHost(nullptr);
  }
  EXPECT_EQ(mLog.text(), "");
}

TEST_F(ObjectModelTest, TableAtItsLimitRefusesInsteadOfOverrunning) {
  AM_ObjectHost host(90000);
  std::deque<Recorder> objects;
  for (int i = 0; i <= AM_ObjectHost::kMaxCapacity; ++i)
    objects.emplace_back("obj" + std::to_string(i), 1, nullptr);

  for (int i = 0; i < AM_ObjectHost::kMaxCapacity; ++i) objects[i].setHost(&host);
  // Grown once to the limit, then the last slot is used without growing.
  EXPECT_EQ(mLog.text(),
            "Number of Objects exceeded 90000. Please increase initial size in AM_Host!\n"
            "Number of Objects exceeded 100000. Please increase initial size in AM_Host!\n");
  EXPECT_EQ(host.capacity(), AM_ObjectHost::kMaxCapacity);
  EXPECT_EQ(host.count(), AM_ObjectHost::kMaxCapacity);

  mLog.clear();
  Recorder& refused = objects.back();
  refused.setHost(&host);
  EXPECT_EQ(host.count(), AM_ObjectHost::kMaxCapacity);
  EXPECT_EQ(host.capacity(), AM_ObjectHost::kMaxCapacity);
  EXPECT_EQ(refused.host(), nullptr);
  EXPECT_EQ(mLog.text(),
            "Number of Objects exceeded 100000. Please increase initial size in AM_Host!\n"
            "ObjectHost is full with 100000 objects: obj100000 was not registered\n");

  // Once there is room again, the object joins normally.
  objects.front().setHost(nullptr);
  refused.setHost(&host);
  EXPECT_EQ(refused.host(), &host);
  EXPECT_EQ(host.entry(host.count() - 1).object, &refused);
  // Taking the first entry each time keeps the clean-up linear.
  while (host.count() > 0) host.entry(0).object->setHost(nullptr);
}

TEST_F(ObjectModelTest, BroadcastSelectsByRegisteredMaskAndSkipsTheSender) {
  AM_ObjectHost host(16);
  std::vector<Delivery> journal;
  Recorder a("a", 0x1, &journal), b("b", 0x1000, &journal), c("c", 0x1001, &journal),
      d("d", 0, &journal);
  for (Recorder* r : {&a, &b, &c, &d}) r->setHost(&host);
  int payload = 0;

  a.send(0, 5, 6, &payload);
  EXPECT_EQ(journal,
            (std::vector<Delivery>{
                {&b, &a, 5, 6, &payload}, {&c, &a, 5, 6, &payload}, {&d, &a, 5, 6, &payload}}));
  journal.clear();
  a.send(4096, 7, -1, nullptr);
  EXPECT_EQ(journal, (std::vector<Delivery>{{&b, &a, 7, -1, nullptr}, {&c, &a, 7, -1, nullptr}}));
  journal.clear();
  c.send(0x1, 8, 0, nullptr);  // c itself has the bit but sent it
  EXPECT_EQ(journal, (std::vector<Delivery>{{&a, &c, 8, 0, nullptr}}));

  // The host keeps the mask an object had when it registered.
  journal.clear();
  d.setMessageMask(0x1000);
  a.send(0x1000, 9, 0, nullptr);
  EXPECT_EQ(journal.size(), 2u);
  // Registering again (even with the same host) takes the new mask and moves to the end.
  d.setHost(&host);
  EXPECT_EQ(tableOf(host), (std::vector<const AM_Object*>{&a, &b, &c, &d}));
  a.setHost(&host);
  EXPECT_EQ(tableOf(host), (std::vector<const AM_Object*>{&d, &b, &c, &a}));
  journal.clear();
  a.send(0x1000, 9, 0, nullptr);
  EXPECT_EQ(journal,
            (std::vector<Delivery>{
                {&d, &a, 9, 0, nullptr}, {&b, &a, 9, 0, nullptr}, {&c, &a, 9, 0, nullptr}}));

  // Without a host, sending reaches nobody.
  Recorder loner("loner", 0x1, &journal);
  journal.clear();
  loner.send(0, 1, 1, nullptr);
  EXPECT_TRUE(journal.empty());
}

TEST_F(ObjectModelTest, QueryIsAnsweredToTheSenderWithTheReplyCode) {
  AM_ObjectHost host(16);
  std::vector<Delivery> journal;
  Recorder asker("asker", 0x2, &journal);
  Recorder r1("r1", 0x8, nullptr), r2("r2", 0x8, nullptr), other("other", 0x10, nullptr);
  int answers = 0;
  asker.onReceive = [&](AM_Object*, std::int32_t code, std::int32_t argument, void* data) {
    if (code != 77) return false;
    EXPECT_EQ(argument, 33);
    ++*static_cast<int*>(data);
    return true;
  };
  for (Recorder* r : {&asker, &r1, &other, &r2}) r->setHost(&host);

  asker.send(0x8, 33, 77, &answers);
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(journal, (std::vector<Delivery>{{&asker, &r1, 77, 33, &answers},
                                            {&asker, &r2, 77, 33, &answers}}));

  // Codes other than 0 and 33 are left alone by the default handler.
  AM_Object plain;
  plain.setHost(&host);
  plain.receive(&asker, 12, 77, &answers);
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(plain.host(), &host);
}

TEST_F(ObjectModelTest, RemovalMovesTheLastEntryIntoTheGap) {
  AM_ObjectHost host(16);
  AM_Object o[5];
  for (auto& object : o) object.setHost(&host);
  o[2].setHost(nullptr);
  EXPECT_EQ(tableOf(host), (std::vector<const AM_Object*>{&o[0], &o[1], &o[4], &o[3]}));
  EXPECT_EQ(o[2].host(), nullptr);

  // Removing an object that is not registered changes nothing but its link.
  host.remove(&o[2]);
  EXPECT_EQ(host.count(), 4);

  // Destruction leaves the host as well.
  {
    AM_Object temporary;
    temporary.setHost(&host);
    EXPECT_EQ(host.count(), 5);
  }
  EXPECT_EQ(host.count(), 4);
}

TEST_F(ObjectModelTest, BroadcastSeesObjectsThatJoinOrLeaveDuringIt) {
  AM_ObjectHost host(16);
  std::vector<Delivery> journal;
  Recorder sender("sender", 1, &journal), leaver("leaver", 1, &journal),
      middle("middle", 1, &journal), last("last", 1, &journal), late("late", 1, &journal);
  leaver.onReceive = [&](AM_Object*, std::int32_t code, std::int32_t, void*) {
    if (code == 50) leaver.setHost(nullptr);
    return false;
  };
  middle.onReceive = [&](AM_Object*, std::int32_t code, std::int32_t, void*) {
    if (code == 51) late.setHost(&host);
    return false;
  };
  for (Recorder* r : {&sender, &leaver, &middle, &last}) r->setHost(&host);

  // The leaver's place is taken by the last entry, which this broadcast then skips.
  sender.send(0, 50, 0, nullptr);
  EXPECT_EQ(journal, (std::vector<Delivery>{{&leaver, &sender, 50, 0, nullptr},
                                            {&middle, &sender, 50, 0, nullptr}}));
  // An object registered during a broadcast is reached by it.
  journal.clear();
  sender.send(0, 51, 0, nullptr);
  EXPECT_EQ(journal, (std::vector<Delivery>{{&last, &sender, 51, 0, nullptr},
                                            {&middle, &sender, 51, 0, nullptr},
                                            {&late, &sender, 51, 0, nullptr}}));
}

TEST_F(ObjectModelTest, CopiesShareMaskAndHost) {
  AM_ObjectHost host(16);
  Node original("n");
  original.setMessageMask(0x40);
  original.setHost(&host);
  original.appendChild(new Node("child"));
  ASSERT_EQ(host.count(), 2);

  Node copy(original);
  EXPECT_EQ(copy.host(), &host);
  EXPECT_EQ(copy.messageMask(), 0x40u);
  EXPECT_EQ(host.count(), 3);
  EXPECT_EQ(host.entry(2).object, &copy);
  EXPECT_EQ(host.entry(2).mask, 0x40u);
  EXPECT_EQ(copy.firstChild(), nullptr);
  EXPECT_EQ(copy.nextSibling(), nullptr);
  EXPECT_EQ(copy.parent(), nullptr);
}

TEST_F(ObjectModelTest, DestroyedHostTellsEveryObjectLeftAndLogsIt) {
  std::vector<Delivery> journal;
  Recorder alpha("Alpha", 1, &journal), beta("Beta", 2, &journal), gamma("Gamma", 2, &journal);
  Recorder stubborn("Stubborn", 4, &journal), leaver("Leaver", 4, &journal);
  // Handles code 0 itself without dropping its link.
  stubborn.onReceive = [](AM_Object*, std::int32_t code, std::int32_t, void*) { return code == 0; };
  // Leaves the table in its handler, so that the last entry moves into its place.
  leaver.onReceive = [&](AM_Object*, std::int32_t code, std::int32_t, void*) {
    if (code == 0) leaver.setHost(nullptr);
    return false;
  };

  auto host = std::make_unique<AM_ObjectHost>(8);
  const void* hostAddress = host.get();
  for (Recorder* r : {&alpha, &leaver, &stubborn, &beta, &gamma}) r->setHost(host.get());
  gamma.setHost(nullptr);
  host.reset();

  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0], (Delivery{&alpha, nullptr, 0, 0, const_cast<void*>(hostAddress)}));
  EXPECT_EQ(journal[1].receiver, &leaver);
  EXPECT_EQ(journal[2].receiver, &beta);
  EXPECT_EQ(journal[3].receiver, &stubborn);
  for (const auto& d : journal) EXPECT_EQ(d.code, 0);
  EXPECT_EQ(mLog.text(),
            "Object still alive while shutting down: Alpha\n"
            "Object still alive while shutting down: Leaver\n"
            "Object still alive while shutting down: Beta\n"
            "Object still alive while shutting down: Stubborn\n");
  for (Recorder* r : {&alpha, &beta, &gamma, &stubborn, &leaver}) EXPECT_EQ(r->host(), nullptr);
  // The objects outlive the host and are destroyed later without touching it.
}

// ---------------------------------------------------------------------------------------------
// Trees

TEST_F(ObjectModelTest, TreeOwnsSubtreeAndLaterSiblings) {
  AM_ObjectHost host(16);
  int destroyed = 0;
  auto* root = new Node("root", &destroyed);
  auto* a = new Node("a", &destroyed);
  root->appendChild(a);
  a->appendChild(new Node("a1", &destroyed));
  a->appendChild(new Node("a2", &destroyed));
  root->appendChild(new Node("b", &destroyed));
  root->appendSibling(new Node("s", &destroyed));
  root->setHost(&host);
  EXPECT_EQ(host.count(), 6);

  // The first child with its siblings goes with the root, and so does the root's sibling.
  delete root;
  EXPECT_EQ(destroyed, 6);
  EXPECT_EQ(host.count(), 0);
}

namespace {

// Destroys a tree on a thread with a small stack: recursion per sibling would overflow it.
void destroyOnSmallStack(AM_Tree* tree) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* node) -> void* {
                  delete static_cast<AM_Tree*>(node);
                  return nullptr;
                },
                tree),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace

TEST_F(ObjectModelTest, LongSiblingListIsDestroyedWithoutDeepRecursion) {
  constexpr int kSiblings = 100000;
  int destroyed = 0;
  auto* head = new Node("head", &destroyed);
  AM_Tree* last = head;
  for (int i = 1; i < kSiblings; ++i) {
    auto* node = new Node("n", &destroyed);
    last->appendSibling(node);
    // Some siblings carry their own long lists of children.
    if (i % 20000 == 0) {
      AM_Tree* child = new Node("c", &destroyed);
      node->appendChild(child);
      for (int k = 1; k < 1000; ++k) {
        auto* next = new Node("c", &destroyed);
        child->appendSibling(next);
        child = next;
      }
    }
    last = node;
  }
  destroyOnSmallStack(head);
  EXPECT_EQ(destroyed, kSiblings + 4 * 1000);
}

TEST_F(ObjectModelTest, LinkingUnderAHostedNodeHostsTheWholeSubtree) {
  AM_ObjectHost host(16);
  AM_ObjectHost other(16);
  auto* parent = new Node("parent", nullptr, 0x1);
  parent->setHost(&host);
  auto* first = new Node("first");
  parent->appendChild(first);
  parent->appendChild(new Node("mid"));
  // appendSibling from the first child walks to the end and takes that sibling's parent.
  auto* z = new Node("z");
  first->appendSibling(z);
  EXPECT_EQ(childNames(*parent), "first,mid,z");
  EXPECT_EQ(z->host(), &host);
  EXPECT_EQ(host.count(), 4);

  // An unhosted piece: x with a child x1 (which has x2), and a later sibling y.
  auto* x = new Node("x", nullptr, 0x2);
  auto* x1 = new Node("x1", nullptr, 0x4);
  x->appendChild(x1);
  x1->appendChild(new Node("x2", nullptr, 0x8));
  x->appendSibling(new Node("y", nullptr, 0x10));
  EXPECT_EQ(host.count(), 4);

  parent->appendChild(x);
  EXPECT_EQ(parent->childCount(), 5);  // first, mid, z, x and the y that came along
  EXPECT_EQ(x->parent(), parent);
  EXPECT_EQ(x->previousSibling(), z);
  EXPECT_EQ(host.count(), 8);
  std::uint32_t masks = 0;
  for (std::int32_t i = 0; i < host.count(); ++i) {
    EXPECT_EQ(host.entry(i).object->host(), &host);
    masks |= host.entry(i).mask;
  }
  EXPECT_EQ(masks, 0x1Fu);

  // Moving the tree to another host takes every node along.
  parent->setHost(&other);
  EXPECT_EQ(host.count(), 0);
  EXPECT_EQ(other.count(), 8);
  delete parent;
  EXPECT_EQ(other.count(), 0);
}

TEST_F(ObjectModelTest, FindByNameSearchesChildrenBeforeLaterSiblings) {
  // R: A(A1, A2(X)), B(X, B1), C;  R's next sibling S(Y)
  auto* r = new Node("R");
  auto* a = new Node("A");
  auto* a2 = new Node("A2");
  auto* xUnderA2 = new Node("X");
  auto* b = new Node("B");
  auto* xUnderB = new Node("X");
  auto* s = new Node("S");
  auto* y = new Node("Y");
  r->appendChild(a);
  a->appendChild(new Node("A1"));
  a->appendChild(a2);
  a2->appendChild(xUnderA2);
  r->appendChild(b);
  b->appendChild(xUnderB);
  b->appendChild(new Node("B1"));
  r->appendChild(new Node("C"));
  r->appendSibling(s);
  s->appendChild(y);

  struct Case {
    AM_Tree* start;
    const char* name;
    AM_Tree* expected;
  } cases[] = {
      {r, "R", r},        {r, "X", xUnderA2},
      {r, "Y", y},        {r, "B", b},
      {r, "x", nullptr},  {r, "Nope", nullptr},
      {b, "X", xUnderB},  {a, "Y", nullptr},
      {b, "A2", nullptr}, {r, "", nullptr},
      {a, "X", xUnderA2}, {b, "C", r->firstChild()->nextSibling()->nextSibling()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.start->findByName(c.name), c.expected) << c.start->getName() << " " << c.name;
  }
  EXPECT_EQ(a->getRoot(), r);
  EXPECT_EQ(xUnderB->getRoot(), r);
  EXPECT_EQ(y->getRoot(), r);
  delete r;
}

TEST_F(ObjectModelTest, FindByNamePrefixComparesTheGivenLength) {
  auto* list = new Node("List");
  auto* osc1 = new Node("Osc1");
  auto* osc2 = new Node("Osc2");
  auto* filter = new Node("Filter");
  list->appendChild(osc1);
  list->appendChild(osc2);
  list->appendChild(filter);
  struct Case {
    const char* text;
    std::int32_t length;
    AM_Tree* expected;
  } cases[] = {
      {"Osc", 3, osc1},          {"Osc2", 0, osc2},  {"Oscillator", 3, osc1},  {"Osc", 0, osc1},
      {"Filtering", 0, nullptr}, {"Fil", 0, filter}, {"Filtering", 6, filter}, {"osc", 3, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(list->findByNamePrefix(c.text, c.length), c.expected) << c.text << " " << c.length;
  delete list;
}

TEST_F(ObjectModelTest, MoveToFrontKeepsTheOthersInOrder) {
  Node parent("P");
  Node* n[4];
  for (int i = 0; i < 4; ++i) parent.appendChild(n[i] = new Node(std::string(1, char('A' + i))));
  n[0]->moveToFront();
  EXPECT_EQ(childNames(parent), "A,B,C,D");
  n[3]->moveToFront();
  EXPECT_EQ(childNames(parent), "D,A,B,C");
  n[1]->moveToFront();
  EXPECT_EQ(childNames(parent), "B,D,A,C");
  EXPECT_EQ(parent.firstChild(), n[1]);
}

TEST_F(ObjectModelTest, MoveBeforeRelinksBothPlaces) {
  Node parent("P");
  Node* n[4];
  for (int i = 0; i < 4; ++i) parent.appendChild(n[i] = new Node(std::string(1, char('A' + i))));

  // The first child in front of the third: the second becomes first.
  EXPECT_EQ(n[0]->moveBefore(n[2]), n[1]);
  EXPECT_EQ(childNames(parent), "B,A,C,D");
  EXPECT_EQ(parent.firstChild(), n[1]);
  // In front of the first child: the node becomes first and the parent is answered.
  EXPECT_EQ(n[3]->moveBefore(n[1]), &parent);
  EXPECT_EQ(childNames(parent), "D,B,A,C");
  // In front of itself nothing changes.
  EXPECT_EQ(n[2]->moveBefore(n[2]), n[0]);
  EXPECT_EQ(childNames(parent), "D,B,A,C");
  // Moving each next sibling in front of a node walks the node to the end.
  while (n[3]->nextSibling()) n[3]->nextSibling()->moveBefore(n[3]);
  EXPECT_EQ(childNames(parent), "B,A,C,D");

  // Into another list: both lists stay linked.
  Node other("Q");
  auto* q = new Node("q");
  other.appendChild(q);
  EXPECT_EQ(n[1]->moveBefore(q), &other);
  EXPECT_EQ(childNames(parent), "A,C,D");
  EXPECT_EQ(childNames(other), "B,q");
  EXPECT_EQ(parent.childCount(), 3);
  EXPECT_EQ(other.childCount(), 2);
}

}  // namespace
}  // namespace object_model_test_cpp
