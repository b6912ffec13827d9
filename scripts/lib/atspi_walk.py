"""Walking the accessibility tree as the bus checks need it."""


def find(root, predicate, limit=8000):
    """The first object under root (breadth first) that the predicate takes."""
    queue = [root]
    seen = 0
    while queue and seen < limit:
        node = queue.pop(0)
        seen += 1
        try:
            if predicate(node):
                return node
            queue.extend(node[i] for i in range(node.childCount))
        except Exception:  # an object that went away while walking
            continue
    return None


def role(node):
    return node.getRole()
