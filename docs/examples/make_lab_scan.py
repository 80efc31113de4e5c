#!/usr/bin/env python3
"""Makes pt-lab-scan.dat, the synthetic laboratory X-ray measurement of docs/examples:
25 nm of platinum on silicon (pt-lab-true.txt) measured with Cu K-alpha1 and 2 from
2theta = -0.05 to 6 degrees, a Gaussian beam of 0.1 mm FWHM on a 10 mm sample, an
angular zero 0.01 degrees off and a divergence of 0.01 degrees (FWHM). Two scans: up
to 1.2 degrees behind an attenuator of 100, from 1.0 degrees without one, counting 1 s
per point below 3 degrees and 10 s above. Counts are Poisson draws with seed 26.

    tessan-host reflect computes the model; run from the repository root:
    /usr/bin/python3 docs/examples/make_lab_scan.py build/cli/tessan-host
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
host = sys.argv[1] if len(sys.argv) > 1 else "build/cli/tessan-host"

scans = [(np.round(np.arange(-0.05, 1.2001, 0.01), 3), 100.0),
         (np.round(np.arange(1.0, 6.0001, 0.01), 3), 1.0)]
rng = np.random.default_rng(26)


def model_rate(two_theta):
    """The model in counts per second at the angles above 0, one scan at a time."""
    with tempfile.TemporaryDirectory() as work:
        grid, table = os.path.join(work, "grid.dat"), os.path.join(work, "model.txt")
        np.savetxt(grid, np.column_stack([two_theta, np.ones_like(two_theta)]))
        subprocess.run([host, "reflect", "--function", "Tessan_imagAll",
                        "--model", os.path.join(here, "pt-lab-true.txt"), "--data", grid,
                        "--columns", "2theta,r", "--wavelengths", "1.54056:1,1.54439:0.5",
                        "--footprint", "gaussian", "--beam-width", "0.1", "--sample-length", "10",
                        "--theta-offset", "0.01", "--dtheta", "0.01", "-o", table], check=True,
                       stderr=subprocess.DEVNULL)
        return np.loadtxt(table, usecols=1)


with open(os.path.join(here, "pt-lab-scan.dat"), "w") as out:
    out.write("# synthetic lab scan of 25 nm Pt on Si (docs/examples/make_lab_scan.py)\n"
              "# scan  2theta(deg)  counts  time(s)  attenuation\n")
    for number, (two_theta, attenuation) in enumerate(scans, start=1):
        # The direct beam below 0 is not modelled: the model's points start at 2theta > 0.
        rate = iter(model_rate(two_theta))
        for t in two_theta:
            time = 1.0 if t < 3 else 10.0
            expected = next(rate) * time / attenuation if t > 0 else 0.0
            out.write(f"{number}  {t:.2f}  {rng.poisson(expected)}  {time:g}  {attenuation:g}\n")
