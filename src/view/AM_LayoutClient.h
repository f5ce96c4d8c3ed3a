#pragma once
// AM_LayoutClient: a part of a control that wants to do deferred layout work once per drawing,
// before anything is painted (a pane that rebuilds its content when a message asked for it, a
// frame that places its panes after a resize). The control registers its client with its view
// manager's layout pass and removes it before it goes:
//
//   AM_LayoutPass::addClient(viewMan, this);      // in the constructor
//   AM_LayoutPass::removeClient(viewMan, this);   // in the destructor
//
// The view manager runs the pass at the start of every drawing of dirty regions, the clients in
// the order they were added; a client removed during the pass is not called any more, one added
// during it from the next pass on. A view manager that goes forgets its clients.
//
// Thread: [editor]; the registry itself may be used from the editor threads of several
// instances at once.

class AM_ViewMan;

class AM_LayoutClient {
 public:
  virtual ~AM_LayoutClient() = default;
  virtual void onLayout() = 0;
};

namespace AM_LayoutPass {
// Adding a client twice, or removing one never added, does nothing.
void addClient(const AM_ViewMan* viewMan, AM_LayoutClient* client);
void removeClient(const AM_ViewMan* viewMan, AM_LayoutClient* client);
void run(const AM_ViewMan* viewMan);
void forget(const AM_ViewMan* viewMan);
}  // namespace AM_LayoutPass
