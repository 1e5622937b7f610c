// The push service's stand-in is test::TPushServer in tests/support/local_servers.cpp.
// This empty file stays only while tools/push-server/CMakeLists.txt still adds it to the
// training test program; it goes when that line does.
