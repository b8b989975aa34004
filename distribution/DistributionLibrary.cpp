// The distribution library's units are listed in distribution/CMakeLists.txt.
// This unit keeps the library non-empty while it grows.
namespace lumenvale::distribution {
int libraryAnchor() {
    return 0;
}
} // namespace lumenvale::distribution
