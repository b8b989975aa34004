// The players library's units are listed in players/CMakeLists.txt.
// This unit keeps the library non-empty while it grows.
namespace lumenvale::players {
int libraryAnchor() {
    return 0;
}
} // namespace lumenvale::players
