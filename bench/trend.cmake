# Opening the trend view at 1280 x 1024 with eight hours of history.
if(DRAVON38_BUILD_QT)
  dravon38_benchmark(trend_view_benchmark SOURCES trend/TrendViewBenchmark.cpp LIBS dravon38_trendview)
endif()
