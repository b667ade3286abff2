// An empty source: the precompiled header of the tests is built from it.
