// Anchors the test-support library so that it builds even before helpers are added.
namespace test_support {
int anchor = 0;
}
