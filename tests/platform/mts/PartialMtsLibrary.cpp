// A library that offers only part of what an MTS-ESP client needs: it must be refused.
extern "C" __attribute__((visibility("default"))) void MTS_RegisterClient() {}
