// The resource library needs one translation unit of its own; the data itself is added
// by qt_add_resources.
namespace tavrio::resources {
int anchor() { return 0; }
} // namespace tavrio::resources
