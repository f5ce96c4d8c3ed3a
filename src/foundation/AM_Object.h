#pragma once
// The object model and message hub of the framework.
//
// AM_Object is the root of every engine and editor object: a 32-bit message mask and a link to
// the AM_ObjectHost it is registered with. AM_Tree adds sibling, parent and child links and the
// ownership rule of the framework (a node owns its first child and its next sibling).
// AM_ObjectHost is a flat table of registered objects with the masks they had when they
// registered; it broadcasts numbered messages to them.
//
//   AM_ObjectHost host(256);
//   module.setMessageMask(0x4);
//   module.setHost(&host);                  // registers with mask 0x4
//   other.send(0x4, 82, 0, nullptr);        // reaches module (and every other 0x4 object)
//
// Message codes of the framework: 0 host gone (sent by a host that is being destroyed, data is
// the host), 33 query (each receiver answers the sender with the code carried in the argument,
// 33 as argument and the same data). Every other code belongs to the subsystem that sends it.
//
// Thread: none of these classes locks. A host and the objects registered with it are used from
// one thread at a time; the owner (engine, view manager, controls registry) keeps to that. All
// operations below are [any] under that rule.
#include <cstdint>

class AM_ObjectHost;

class AM_Object {
 public:
  AM_Object() = default;
  // The copy has the same mask and host, and is registered with that host at once.
  AM_Object(const AM_Object& other);
  // Assignment would either leave a registration behind or copy a host link that is not
  // registered; objects are copied only by construction.
  AM_Object& operator=(const AM_Object&) = delete;

  // Leaves the host, when there is one.
  virtual ~AM_Object();
  // Leaves the current host (if any), takes the new one and registers with it when it is not
  // null. Setting the same host again moves the object to the end of the host's table.
  virtual void setHost(AM_ObjectHost* host);
  // Broadcasts through the host with this object as sender; does nothing without a host.
  virtual void send(std::uint32_t mask, std::int32_t code, std::int32_t argument, void* data);
  // Default handler: code 0 drops the host link (without calling the host); code 33 answers the
  // sender with (this, argument, 33, data); other codes are ignored. Subclasses handle their own
  // codes and pass the rest on.
  virtual void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data);
  // The object's name, NUL-terminated: what AM_Tree::findByName compares and what a host prints
  // at shutdown. "Object" here.
  virtual const char* getName() const;

  std::uint32_t messageMask() const { return mMessageMask; }
  // Set before joining a host: the host copies the mask at registration.
  void setMessageMask(std::uint32_t mask) { mMessageMask = mask; }
  AM_ObjectHost* host() const { return mHost; }

 protected:
  std::uint32_t mMessageMask = 0;
  AM_ObjectHost* mHost = nullptr;  // not owned; set exactly while registered
  // The object's entry in its host's table (kept by the host), so that leaving costs the same
  // however many objects the host holds: a whole editor's tree leaves one object at a time.
  std::int32_t mHostIndex = -1;

  friend class AM_ObjectHost;
};

// A node of a tree of objects (module tree, control tree, colour and graphic lists).
//
// Ownership: a node owns its first child and its next sibling. Destroying a node destroys its
// subtree and all its later siblings with theirs, then leaves the host; it does not unlink itself
// from its previous sibling or parent, so a node destroyed alone is first taken out of its list
// (moveBefore/moveToFront, or by the owner) and its next-sibling link cleared. Nodes are created
// with new and handed to the tree, which deletes them.
//
// Hosting: setting the host of a node sets it on its whole subtree and on its later siblings with
// their subtrees; linking a node below or behind a hosted node hosts it the same way.
class AM_Tree : public AM_Object {
 public:
  AM_Tree() = default;
  // Copies the mask and host (registering at once); the copy has no links.
  AM_Tree(const AM_Tree& other);
  AM_Tree& operator=(const AM_Tree&) = delete;

  // Destroys the subtree and the later siblings. Long sibling lists are walked in a loop, so only
  // the depth of the tree uses stack.
  ~AM_Tree() override;
  // Does nothing when the host is unchanged (the walk stops there); otherwise re-registers this
  // node and passes the host to the first child and the next sibling.
  void setHost(AM_ObjectHost* host) override;
  // "Tree Object".
  const char* getName() const override;

  // Links the node (not null) behind the last sibling of this list, with that sibling's parent,
  // and gives it that sibling's host when there is one.
  virtual void appendSibling(AM_Tree* node);
  // Makes the node (not null) the last child of this node, hosting it with this node's host.
  virtual void appendChild(AM_Tree* node);
  // Number of nodes in the child list.
  virtual std::int32_t childCount() const;
  // The first node, depth first with children before later siblings, starting at this node,
  // whose name equals the text exactly; null when none does.
  virtual AM_Tree* findByName(const char* name);
  // As findByName, comparing only the first length characters of the text with the name;
  // a length of 0 (or less) stands for the text's whole length.
  virtual AM_Tree* findByNamePrefix(const char* text, std::int32_t length);

  // The first node of the top-level list: follows parent links, and previous-sibling links where
  // there is no parent.
  AM_Tree* getRoot();
  // Moves this node in front of the target, which lies in a sibling list. Returns the node's new
  // previous sibling, or its parent when it is now the first child. Moving a node in front of
  // itself changes nothing.
  AM_Tree* moveBefore(AM_Tree* target);
  // Makes this node the first of its list; the other nodes keep their order.
  void moveToFront();

  AM_Tree* previousSibling() const { return mPrevious; }
  AM_Tree* nextSibling() const { return mNext; }
  AM_Tree* parent() const { return mParent; }
  AM_Tree* firstChild() const { return mFirstChild; }

 protected:
  AM_Tree* mPrevious = nullptr;
  AM_Tree* mNext = nullptr;  // owned
  AM_Tree* mParent = nullptr;
  AM_Tree* mFirstChild = nullptr;  // owned

 private:
  // Takes the node out of its sibling list, mending the neighbours' and the parent's links; the
  // node's own links are left as they were.
  void unlinkFromSiblings();
};

// The table of registered objects and the broadcaster of messages. It does not own the objects.
//
// A table of capacity c holds c - 1 objects; the registration that finds it one short of full
// prints "Number of Objects exceeded <c>. Please increase initial size in AM_Host!" on standard
// output and grows it by 10 below 100, 100 below 1000, 1000 below 10000 and 10000 below 100000.
// A table that cannot grow any more refuses further registrations (logged). Destroying a host
// sends code 0 to every object still registered and logs each as still alive.
class AM_ObjectHost {
 public:
  struct Entry {
    AM_Object* object;   // not owned
    std::uint32_t mask;  // the object's mask when it registered
  };

  // Capacities stop growing here.
  static constexpr std::int32_t kMaxCapacity = 100000;

  // Allocates a zeroed table for initialCapacity entries (a negative capacity counts as 0).
  explicit AM_ObjectHost(std::int32_t initialCapacity);
  AM_ObjectHost(const AM_ObjectHost&) = delete;
  AM_ObjectHost& operator=(const AM_ObjectHost&) = delete;

  // Sends code 0 (sender null, argument 0, data this host) to each object still registered, in
  // table order, clears its host link, logs "Object still alive while shutting down: <name>",
  // and frees the table. The objects are not destroyed.
  virtual ~AM_ObjectHost();
  // Registers the object with its current mask at the end of the table. Normally called through
  // AM_Object::setHost, which sets the object's host link first. A full table that cannot grow
  // refuses: the registration is logged and the object's host link cleared.
  virtual void add(AM_Object* object);
  // Removes the first entry of the object, moving the last entry into its place, and clears the
  // object's host link (also when the object was not registered). Constant time: the object
  // knows its entry.
  virtual void remove(AM_Object* object);
  // Delivers receive(sender, code, argument, data) in table order to every registered object
  // other than the sender: all of them for mask 0, otherwise those whose registered mask shares
  // a bit with the mask. Objects that register during the broadcast are reached by it; when a
  // receiver leaves during its delivery, the entry moved into its place is skipped.
  virtual void broadcast(AM_Object* sender, std::uint32_t mask, std::int32_t code,
                         std::int32_t argument, void* data);

  std::int32_t count() const { return mCount; }
  std::int32_t capacity() const { return mCapacity; }
  // The entry at a table index, 0 <= index < count().
  const Entry& entry(std::int32_t index) const { return mEntries[index]; }

  // "ObjectHost" after construction; owners may rename it (at most 31 characters are kept).
  const char* name() const { return mName; }
  void setName(const char* name);

 private:
  // Grows the capacity one step; false when it cannot grow any more.
  bool grow();

  Entry* mEntries = nullptr;  // tracked allocation of mCapacity entries
  std::int32_t mCount = 0;
  std::int32_t mCapacity = 0;
  char mName[32] = {};
};
