// The designer library's controls, dialogs and windows are listed in designer/CMakeLists.txt.
// This unit keeps the library non-empty while it grows.
namespace lumenvale::designer {
int libraryAnchor() {
    return 0;
}
} // namespace lumenvale::designer
