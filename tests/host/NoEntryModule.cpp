// A loadable module without ENTRYPOINT, for the stand-in's load failure.
extern "C" __attribute__((visibility("default"))) int calmora_not_a_filter() { return 0; }
