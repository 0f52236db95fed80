// Tests of html_report.
