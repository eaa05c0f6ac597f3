"""The yardstick beside `kelvo ride`: gpxpy reading a GPX track and working out
its length, moving time and climb, as a short script would.

  /usr/bin/python3 bench/gpx_figures.py TRACK.gpx
"""
import sys

import gpxpy

with open(sys.argv[1]) as f:
    gpx = gpxpy.parse(f)
moving = gpx.get_moving_data()
uphill, downhill = gpx.get_uphill_downhill()
print("length %.0f m, moving time %.0f s, climb %.0f m" % (gpx.length_2d(), moving.moving_time, uphill))
