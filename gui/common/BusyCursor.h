#pragma once

// The nested hour-glass: every begin shows it, and only the end that matches the outermost
// begin restores the normal cursor. An end without a begin changes nothing.
void BeginBusyCursor();
void EndBusyCursor();

// Begin on construction, end on destruction, so the cursor comes back on every exit path.
class BusyCursorScope {
public:
    BusyCursorScope() { BeginBusyCursor(); }
    ~BusyCursorScope() { EndBusyCursor(); }
    BusyCursorScope(const BusyCursorScope &) = delete;
    BusyCursorScope &operator=(const BusyCursorScope &) = delete;
};

// Current nesting depth (0 when the normal cursor shows).
int BusyCursorDepth();
