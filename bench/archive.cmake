paseo_bench(paseo_archive_bench SOURCES archive_bench.cpp DEPS paseo_archive)
