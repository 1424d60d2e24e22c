"""Mistakes the stub must let mypy catch (never run): each marked line is
reported, and nothing else."""
from kellib import Arc, Line, PolyLine, Point3d

pl = PolyLine([(0.0, 0.0), (1.0, 0.0)])
pl.area()  # E: area is a property
Line((0.0, 0.0), (1.0, 1.0)).length()  # E: length is a property
Arc((0.0, 0.0), (1.0, 0.0), 0.2).crossing(other=Line())  # E: the keyword is arc or line
bad: Point3d = pl.interpolate([1.0, 2.0])  # E: an array of stations gives an array
