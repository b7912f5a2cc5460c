#!/usr/bin/env python3
# Reads /metrics from standard input with Prometheus' own parser and checks each
# NAME{LABELS}=VALUE argument against it; a sample not named is not checked.
import sys
from prometheus_client.parser import text_string_to_metric_families

samples = {}
for family in text_string_to_metric_families(sys.stdin.read()):
    for s in family.samples:
        labels = ",".join(f'{k}="{v}"' for k, v in sorted(s.labels.items()))
        samples[s.name + ("{" + labels + "}" if labels else "")] = s.value

wrong = []
for arg in sys.argv[1:]:
    name, value = arg.rsplit("=", 1)
    if samples.get(name) != float(value):
        wrong.append(f"{name}: expected {value}, read {samples.get(name)}")
if wrong:
    print("\n".join(wrong) + "\nread: " + repr(samples))
    sys.exit(1)
