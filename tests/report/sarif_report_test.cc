// Tests of sarif_report.
