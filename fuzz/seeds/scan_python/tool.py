"""Tool. [doc->REQ-PY-1]"""
def f():
    '''
    [impl->REQ-PY-2]
    '''
    s = "# [impl->REQ-PY-3]"  # [unit->REQ-PY-1]
    return """open [int->REQ-PY-4]
