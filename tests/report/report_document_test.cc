// Tests of report_document.
